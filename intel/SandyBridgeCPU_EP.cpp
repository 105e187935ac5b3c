// SandyBridgeCPU_EP: construction and the operations it performs its own way.
#include "intel/SandyBridgeCPU_EP.h"

#include <cstdint>

#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

namespace {

// The multiplier register in PCI configuration space that the alternative
// path writes: bus 0xFF, device 0x0A, function 0, offset 0xD8.
constexpr u8 ALT_MULTIPLIER_BUS = 0xFF;
constexpr u8 ALT_MULTIPLIER_DEVICE = 0x0A;
constexpr u32 ALT_MULTIPLIER_OFFSET = 0xD8;

} // namespace

// The access table is stored first, then the brand text and the counts are queried. The virtual
// GetCPUInfo call runs this class's version, since the object is of this type while its
// constructor runs.
SandyBridgeCPU_EP::SandyBridgeCPU_EP(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

namespace {

const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA2011",
    .processNode = L"32 nm",
    .instructionSets = intel::kInstructionsAvx,
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = intel::kCache32K,
    .l2Cache = intel::kCache256K,
    .l3 = intel::L3Form::Number,
};

} // namespace

std::wstring SandyBridgeCPU_EP::GetCPUInfo(int item) {
    switch (item) {
    case CPUInfoItem::CodeName:
        // One class serves two generations, and this signature alone selects the Ivy Bridge-E
        // name; any other value is reported as Sandy Bridge-E.
        return intel::CpuSignature() == 0x306E0 ? intel::codename::kIvyBridgeE
                                                : intel::codename::kSandyBridgeE;
    case CPUInfoItem::Revision:
        return L"C0"; // every stepping
    default:
        return intel::IntelInfoItem(*this, item, kTexts);
    }
}

void SandyBridgeCPU_EP::SetCPUMutilper(float ratio, u8 altPath, u8) {
    // Checked before either path, so an unusable ratio reaches neither PCI configuration space nor
    // the MSR.
    if (!intel::MultiplierFits(ratio)) {
        return;
    }
    if (altPath != 0) {
        // The low 32 bits of the ratio truncated to a 64-bit integer.
        const int64_t value = static_cast<int64_t>(ratio);
        // After the check the value is 0 to 255, so narrowing it to 32 bits loses nothing. The
        // whole register is written, with no read to preserve other bits.
        m_hwTable->WritePciConfig(ALT_MULTIPLIER_BUS, ALT_MULTIPLIER_DEVICE, 0,
                                  ALT_MULTIPLIER_OFFSET, static_cast<u32>(value), PciAccessCode);
        return;
    }
    intel::WritePerfCtlRatio(*this, ratio);
}

float SandyBridgeCPU_EP::GetCPUsetMutilper() {
    // Takes bits 15:8 of MSR 0x199, for example 0x2400 as 36.0; the PCI register of the
    // alternative path is not consulted.
    return intel::SandyBridgeGetCPUsetMutilper(*this);
}

u32 SandyBridgeCPU_EP::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SandyBridgeCPU_EP::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    // The shared body ignores the window and writes nothing when the lock bit is set.
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SandyBridgeCPU_EP::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
