// Controller::CreateProcessorModel: detection and the model factory. The
// vendor of the PCI host bridge decides between the Intel and the AMD
// models; on Intel the chipset and the CPUID signature choose the class, on
// any other vendor the board's socket text, then the CPUID signature.
#include <array>

#include "amd/AM3PlusCPU.h"
#include "amd/AM4APU.h"
#include "amd/AM5APU.h"
#include "amd/FM2APU.h"
#include "amd/SP3r2.h"
#include "amd/SP3r3.h"
#include "controller/Controller.h"
#include "detect/SocketNames.h"
#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HaswellCPU.h"
#include "intel/HaswellCPU_EP.h"
#include "intel/IvyBridgeCPU.h"
#include "intel/SandyBridgeCPU.h"
#include "intel/SandyBridgeCPU_EP.h"
#include "intel/SkyLakeCPU.h"
#include "intel/SkyLakeCPU_X.h"

namespace {

constexpr u32 INTEL_VENDOR_ID = 0x8086;
constexpr u8 LPC_DEVICE = 0x1F;
// Low byte of the LPC bridge's device id on X299 boards.
constexpr u32 X299_CHIPSET_CODE = 0xD2;
// CPUID leaf-1 EAX without stepping and extended family.
constexpr u32 INTEL_SIGNATURE_MASK = 0x000FFFF0;

using MakeModel = CPU* (*)(const HwAccessTable*);

template <typename Model> CPU* Make(const HwAccessTable* table) {
    return new Model(table);
}

struct IntelRow {
    u32 signature;
    MakeModel make;
};

// Searched from the top; a signature in no row gets SkyLakeCPU.
constexpr std::array<IntelRow, 22> kIntelModels = {{
    {0x506E0, Make<SkyLakeCPU>},        {0x906E0, Make<SkyLakeCPU>},
    {0xA0650, Make<SkyLakeCPU>},        {0xA0670, Make<SkyLakeCPU>},
    {0x306C0, Make<HaswellCPU>},        {0x40670, Make<HaswellCPU>},
    {0x306F0, Make<HaswellCPU_EP>},     {0x406F0, Make<HaswellCPU_EP>},
    {0x206A0, Make<SandyBridgeCPU>},    {0x306A0, Make<IvyBridgeCPU>},
    {0x206D0, Make<SandyBridgeCPU_EP>}, {0x206E0, Make<SandyBridgeCPU_EP>},
    {0x306E0, Make<SandyBridgeCPU_EP>}, {0x90670, Make<AlderLakeCPU>},
    {0x906A0, Make<AlderLakeCPU>},      {0xB06E0, Make<AlderLakeCPU>},
    {0xB0670, Make<AlderLakeCPU>},      {0xB06A0, Make<AlderLakeCPU>},
    {0xB06F0, Make<AlderLakeCPU>},      {0xA06A0, Make<ArrowLakeCPU>},
    {0xA06C0, Make<ArrowLakeCPU>},      {0xC0660, Make<ArrowLakeCPU>},
}};

struct SocketRow {
    const wchar_t* socket;
    MakeModel make;
};

// Compared exactly and case-sensitively, in this order.
constexpr std::array<SocketRow, 6> kSocketModels = {{
    {SOCKET_AM3, Make<AM3PlusCPU>},
    {SOCKET_FM2, Make<FM2APU>},
    {SOCKET_AM4, Make<AM4APU>},
    {SOCKET_AM5, Make<AM5APU>},
    {SOCKET_SP3R2, Make<SP3r2>},
    {SOCKET_SP3R3, Make<SP3r3>},
}};

u32 Leaf1Eax() {
    return platform::GetOs().Cpuid(1, 0).eax;
}

MakeModel ChooseIntelModel(u32 chipsetCode) {
    if (chipsetCode == X299_CHIPSET_CODE) {
        return Make<SkyLakeCPU_X>;
    }
    const u32 signature = Leaf1Eax() & INTEL_SIGNATURE_MASK;
    for (const IntelRow& row : kIntelModels) {
        if (row.signature == signature) {
            return row.make;
        }
    }
    return Make<SkyLakeCPU>;
}

// Socket AM4 processors without a socket text: family 17h models 00h-1Fh,
// 60h and 70h-7Fh, family 19h models 20h-2Fh and 50h-5Fh, and family 15h
// model 65h. Everything else is taken for AM5.
bool IsAm4Signature(u32 eax1) {
    const u32 extFamilyModel = eax1 & 0x00FF0000;
    const u32 familyModelHigh = eax1 & 0x00FF0F00;
    const u32 familyModel = eax1 & 0x00FF0FF0;
    return extFamilyModel == 0x00800000 || extFamilyModel == 0x00810000 ||
           familyModelHigh == 0x00870F00 || familyModelHigh == 0x00A20F00 ||
           familyModelHigh == 0x00A50F00 || familyModel == 0x00660F50 || familyModel == 0x00860F00;
}

MakeModel ChooseAmdModel(const std::wstring& socket) {
    for (const SocketRow& row : kSocketModels) {
        if (socket == row.socket) {
            return row.make;
        }
    }
    return IsAm4Signature(Leaf1Eax()) ? Make<AM4APU> : Make<AM5APU>;
}

} // namespace

u8 Controller::CreateProcessorModel(const std::wstring& socket) {
    if (g_hwTable == nullptr) {
        return 0;
    }
    u32 hostBridgeId = 0;
    g_hwTable->ReadPciConfig(0, 0, 0, 0, &hostBridgeId, PciAccessCode);
    u32 lpcId = 0;
    g_hwTable->ReadPciConfig(0, LPC_DEVICE, 0, 0, &lpcId, PciAccessCode);

    const MakeModel make = (hostBridgeId & 0xFFFF) == INTEL_VENDOR_ID
                               ? ChooseIntelModel((lpcId >> 16) & 0xFF)
                               : ChooseAmdModel(socket);
    // A failed allocation or construction leaves g_cpu as it was; the
    // controller gives back what it took (Controller::Controller).
    g_cpu = make(g_hwTable);
    return 1;
}
