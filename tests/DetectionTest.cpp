// Detection and the model factory: which of the fifteen classes a machine
// gets, the reads that decide it, and a failed construction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "amd/AM3PlusCPU.h"
#include "amd/AM4APU.h"
#include "amd/AM5APU.h"
#include "amd/FM2APU.h"
#include "amd/SP3r2.h"
#include "amd/SP3r3.h"
#include "controller/Controller.h"
#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HaswellCPU.h"
#include "intel/HaswellCPU_EP.h"
#include "intel/IvyBridgeCPU.h"
#include "intel/SandyBridgeCPU.h"
#include "intel/SandyBridgeCPU_EP.h"
#include "intel/SkyLakeCPU.h"
#include "intel/SkyLakeCPU_X.h"
#include "support/LibraryFixture.h"
#include "support/SmbiosTables.h"
#include "support/TempDir.h"

using namespace testing_support;

namespace {

using IsModel = bool (*)(CPU*);

// True when the object is a Model or derives from it, since dynamic_cast also accepts subclasses;
// a null pointer gives false. Each instantiation has the signature of IsModel, so its address can
// be stored in a table.
template <typename Model> bool Is(CPU* cpu) {
    return dynamic_cast<Model*>(cpu) != nullptr;
}

// How many of the fifteen classes the object is; exactly one for any model.
int ClassesMatched(CPU* cpu) {
    // A model class added to the factory needs an entry here as well, or an object of that class
    // would count 0.
    const IsModel all[] = {
        Is<SandyBridgeCPU>, Is<SandyBridgeCPU_EP>,
        Is<IvyBridgeCPU>,   Is<HaswellCPU>,
        Is<HaswellCPU_EP>,  Is<SkyLakeCPU>,
        Is<SkyLakeCPU_X>,   Is<AlderLakeCPU>,
        Is<ArrowLakeCPU>,   Is<AM3PlusCPU>,
        Is<FM2APU>,         Is<AM4APU>,
        Is<AM5APU>,         Is<SP3r2>,
        Is<SP3r3>,
    };
    // A sum rather than a first match: if one model class derived from another, its object would
    // answer to both and give 2. A null object gives 0.
    int n = 0;
    for (IsModel is : all) {
        n += is(cpu) ? 1 : 0;
    }
    return n;
}

// PCI register 0 holds the vendor ID in its low 16 bits and the device ID above them, so this is
// vendor 0x8086 with device 0x4660. The AMD value below is vendor 0x1022 with device 0x1480.
constexpr u32 INTEL_HOST_BRIDGE = 0x46608086;
constexpr u32 AMD_HOST_BRIDGE = 0x14801022;

// One machine as detection sees it, with the class it must lead to. The two PCI values and the
// signature go into the simulated hardware, while the socket text is handed straight to the
// factory.
struct DetectionCase {
    const char* name;
    u32 hostBridge; // PCI register 0 of 00:00.0
    u32 lpc;        // PCI register 0 of 00:1F.0
    // Family, model and stepping in one value: 0x00870F10 is family 0xF + 0x8 = 17h, model 71h,
    // stepping 0.
    u32 eax1;       // CPUID leaf 1 EAX
    const wchar_t* socket;
    IsModel expected;
};

// Several rows work as pairs. 0xA2D28086 and 0x00D28086 share only the byte 0xD2 above the vendor
// ID, and both must give SkyLakeCPU_X. 0x000306C3 and 0x0FF306CF agree once stepping and extended
// family are dropped, leaving 0x306C0. The socket rows carry signatures that point elsewhere:
// 0x00A60F12 gives AM5APU without a socket but AM4APU with "AM4", which shows that the text wins.
// An unmatched signature ends at SkyLakeCPU on Intel and at AM5APU otherwise.
const DetectionCase kCases[] = {
    // The X299 chipset wins over the signature.
    {"chipset 0xD2 with a Coffee Lake signature", INTEL_HOST_BRIDGE, 0xA2D28086, 0x000906EA, L"",
     Is<SkyLakeCPU_X>},
    {"chipset 0xD2 with an Alder Lake signature", INTEL_HOST_BRIDGE, 0x00D28086, 0x00090672, L"",
     Is<SkyLakeCPU_X>},
    {"chipset 0xA1, Coffee Lake", INTEL_HOST_BRIDGE, 0xA2A18086, 0x000906EA, L"", Is<SkyLakeCPU>},
    {"Skylake", INTEL_HOST_BRIDGE, 0, 0x000506E3, L"", Is<SkyLakeCPU>},
    {"Comet Lake", INTEL_HOST_BRIDGE, 0, 0x000A0655, L"", Is<SkyLakeCPU>},
    {"Rocket Lake", INTEL_HOST_BRIDGE, 0, 0x000A0671, L"", Is<SkyLakeCPU>},
    {"Haswell", INTEL_HOST_BRIDGE, 0, 0x000306C3, L"", Is<HaswellCPU>},
    {"Broadwell", INTEL_HOST_BRIDGE, 0, 0x00040671, L"", Is<HaswellCPU>},
    {"Haswell-E", INTEL_HOST_BRIDGE, 0, 0x000306F2, L"", Is<HaswellCPU_EP>},
    {"Broadwell-E", INTEL_HOST_BRIDGE, 0, 0x000406F1, L"", Is<HaswellCPU_EP>},
    {"Sandy Bridge", INTEL_HOST_BRIDGE, 0, 0x000206A7, L"", Is<SandyBridgeCPU>},
    {"Ivy Bridge", INTEL_HOST_BRIDGE, 0, 0x000306A9, L"", Is<IvyBridgeCPU>},
    {"Sandy Bridge-E", INTEL_HOST_BRIDGE, 0, 0x000206D7, L"", Is<SandyBridgeCPU_EP>},
    {"signature 0x206E0", INTEL_HOST_BRIDGE, 0, 0x000206E6, L"", Is<SandyBridgeCPU_EP>},
    {"Ivy Bridge-E", INTEL_HOST_BRIDGE, 0, 0x000306E4, L"", Is<SandyBridgeCPU_EP>},
    {"Alder Lake", INTEL_HOST_BRIDGE, 0, 0x00090672, L"", Is<AlderLakeCPU>},
    {"Alder Lake mobile", INTEL_HOST_BRIDGE, 0, 0x000906A3, L"", Is<AlderLakeCPU>},
    {"Raptor Lake", INTEL_HOST_BRIDGE, 0, 0x000B0671, L"", Is<AlderLakeCPU>},
    {"Raptor Lake P", INTEL_HOST_BRIDGE, 0, 0x000B06A2, L"", Is<AlderLakeCPU>},
    {"Raptor Lake S refresh", INTEL_HOST_BRIDGE, 0, 0x000B06F2, L"", Is<AlderLakeCPU>},
    {"Alder Lake N", INTEL_HOST_BRIDGE, 0, 0x000B06E0, L"", Is<AlderLakeCPU>},
    {"Meteor Lake", INTEL_HOST_BRIDGE, 0, 0x000A06A4, L"", Is<ArrowLakeCPU>},
    {"Meteor Lake C", INTEL_HOST_BRIDGE, 0, 0x000A06C0, L"", Is<ArrowLakeCPU>},
    {"Arrow Lake", INTEL_HOST_BRIDGE, 0, 0x000C0662, L"", Is<ArrowLakeCPU>},
    {"an unknown Intel signature", INTEL_HOST_BRIDGE, 0, 0x00050657, L"", Is<SkyLakeCPU>},
    // The stepping and the extended family do not take part.
    {"Haswell with extended family bits", INTEL_HOST_BRIDGE, 0, 0x0FF306CF, L"", Is<HaswellCPU>},
    {"Intel ignores the socket text", INTEL_HOST_BRIDGE, 0, 0x000306A9, L"AM4", Is<IvyBridgeCPU>},
    {"socket AM3", AMD_HOST_BRIDGE, 0, 0x00A20F10, L"AM3", Is<AM3PlusCPU>},
    {"socket FM2", AMD_HOST_BRIDGE, 0, 0x00A20F10, L"FM2", Is<FM2APU>},
    {"socket AM4", AMD_HOST_BRIDGE, 0, 0x00A60F12, L"AM4", Is<AM4APU>},
    {"socket AM5", AMD_HOST_BRIDGE, 0, 0x00870F10, L"AM5", Is<AM5APU>},
    {"socket SP3r2", AMD_HOST_BRIDGE, 0, 0x00800F82, L"SP3r2", Is<SP3r2>},
    {"socket SP3r3", AMD_HOST_BRIDGE, 0, 0x00830F10, L"SP3r3", Is<SP3r3>},
    {"socket text in lower case", AMD_HOST_BRIDGE, 0, 0x00A60F12, L"am4", Is<AM5APU>},
    {"socket text with a blank", AMD_HOST_BRIDGE, 0, 0x00A60F12, L"AM4 ", Is<AM5APU>},
    {"Matisse without socket", AMD_HOST_BRIDGE, 0, 0x00870F10, L"", Is<AM4APU>},
    {"Raphael without socket", AMD_HOST_BRIDGE, 0, 0x00A60F12, L"", Is<AM5APU>},
    {"Pinnacle Ridge without socket", AMD_HOST_BRIDGE, 0, 0x00800F82, L"", Is<AM4APU>},
    {"Raven Ridge without socket", AMD_HOST_BRIDGE, 0, 0x00810F10, L"", Is<AM4APU>},
    {"Bristol Ridge without socket", AMD_HOST_BRIDGE, 0, 0x00660F51, L"", Is<AM4APU>},
    {"Renoir without socket", AMD_HOST_BRIDGE, 0, 0x00860F01, L"", Is<AM4APU>},
    {"family 17h model 61h without socket", AMD_HOST_BRIDGE, 0, 0x00860F10, L"", Is<AM5APU>},
    {"Vermeer without socket", AMD_HOST_BRIDGE, 0, 0x00A20F12, L"", Is<AM4APU>},
    {"Cezanne without socket", AMD_HOST_BRIDGE, 0, 0x00A50F00, L"", Is<AM4APU>},
    {"family 15h model 60h without socket", AMD_HOST_BRIDGE, 0, 0x00660F01, L"", Is<AM5APU>},
    {"Granite Ridge without socket", AMD_HOST_BRIDGE, 0, 0x00B40F40, L"", Is<AM5APU>},
    // A host bridge that cannot be read reads as vendor 0: not Intel.
    {"an unread host bridge", 0, 0, 0x000906EA, L"", Is<AM5APU>},
    {"an unread host bridge with a socket", 0, 0, 0x000906EA, L"FM2", Is<FM2APU>},
};

class DetectionTest : public LibraryFixture {
protected:
    // Must run before CPUInitialization, which already reads these values. The cases of one test
    // share a machine, so each call overwrites the same registers and leaf.
    void SetUpMachine(const DetectionCase& c) {
        machine.SetPci(0, 0, 0, 0, c.hostBridge);
        // Written even when it is 0, so that a chipset code from the previous case cannot decide
        // the next one.
        machine.SetPci(0, 0x1F, 0, 0, c.lpc);
        os.SetCpuid(1, 0, {c.eax1, 0, 0, 0});
        // Enough for every constructor to run.
        machine.SetMsr(0x35, (4u << 16) | 8u, 0);
        // The 7 is in ECX and counts from zero, which is why the AMD machine below reports 8
        // cores.
        os.SetCpuid(0x80000008, 0, {0, 0, 7, 0});
    }
    // Builds the model for `socket` as Controller::Controller would, on a
    // controller that CPUInitialization made.
    CPU* Detect(const std::wstring& socket) {
        // This first pass builds a model with no socket from the board. The model is then removed
        // and the access log cleared, so the log the caller sees starts with the build for the
        // given socket. The checks are EXPECT because ASSERT needs a function returning void.
        EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
        InstallModel(nullptr);
        machine.ClearAccesses();
        EXPECT_EQ(g_controller->CreateProcessorModel(socket), 1);
        return CurrentModel();
    }
};

TEST_F(DetectionTest, EachMachineGetsItsClass) {
    for (const DetectionCase& c : kCases) {
        // Adds the name of the row to any failure inside the loop, which would otherwise show only
        // the shared line.
        SCOPED_TRACE(c.name);
        SetUpMachine(c);
        CPU* cpu = Detect(c.socket);
        ASSERT_NE(cpu, nullptr);
        EXPECT_TRUE(c.expected(cpu));
        // The check above would also pass for a subclass of the expected model; this one rules
        // that out.
        EXPECT_EQ(ClassesMatched(cpu), 1);
        // The host bridge first, then the LPC bridge, whatever the vendor.
        const std::vector<sim::Access> accesses = machine.Accesses();
        // Fatal, because the next two lines index the log.
        ASSERT_GE(accesses.size(), 2u) << machine.Dump();
        EXPECT_EQ(accesses[0], sim::PciRead(0, 0, 0, 0, c.hostBridge));
        EXPECT_EQ(accesses[1], sim::PciRead(0, 0x1F, 0, 0, c.lpc));
        // Ends this case so that the next row starts from a fresh initialisation.
        CPURelease();
    }
}

TEST_F(DetectionTest, InitialisationBuildsTheDetectedModel) {
    // No board lookup names a socket here: the processor decides.
    const DetectionCase intel = {"",  INTEL_HOST_BRIDGE, 0x7A848086, 0x000306C3,
                                 L"", Is<HaswellCPU>};
    // The chipset code here is 0x84, not 0xD2, so the signature 0x000306C3 decides.
    SetUpMachine(intel);
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_TRUE(Is<HaswellCPU>(CurrentModel()));
    EXPECT_EQ(CurrentModel()->m_hwTable, machine.Table());
    u32 cores = 0, threads = 0;
    GetCPUCoreAndThread(&cores, &threads);
    // Both counts come from the MSR value in SetUpMachine: 4 in the upper half, 8 in the lower.
    EXPECT_EQ(cores, 4u);
    EXPECT_EQ(threads, 8u);
    CPURelease();
    EXPECT_EQ(machine.ReleaseCount(), 1);

    // After a release the next initialisation detects again.
    const DetectionCase amd = {"", AMD_HOST_BRIDGE, 0, 0x00870F10, L"", Is<AM4APU>};
    SetUpMachine(amd);
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_TRUE(Is<AM4APU>(CurrentModel()));
    // The variables still hold 4 and 8 from the Intel machine, so the core count also shows that
    // the call wrote a new result.
    GetCPUCoreAndThread(&cores, &threads);
    EXPECT_EQ(cores, 8u);
    EXPECT_EQ(threads, 8u);
    CPURelease();
    EXPECT_EQ(machine.ReleaseCount(), 2);
}

TEST_F(DetectionTest, TheBoardsSocketReachesTheFactory) {
    const testing_support::TempDir tempDir("quenmar-detect-");
    // Stops before an empty path would turn the file name into "/CCD_MB.xml" at the root.
    ASSERT_FALSE(tempDir.path.empty());
    const std::string dir = tempDir.path.string();
    const std::wstring wdir = tempDir.Wide();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the library looks for it. The MBID text and the board's product name have "Q123" in
    // common.
    std::ofstream(dir + "/CCD_MB.xml", std::ios::binary)
        << "<Boards><CPU><CPUChip s=\"SP3r2\"><MBID t=\"All\">X399 Q123</MBID></CPUChip>"
           "</CPU></Boards>";
    os.AddFile(wdir + L"/CCD_MB.xml");
    fake::AddSmbiosTable(
        os, fake::Concat({fake::BaseboardStructure(2, "Maker", "RV-Q123"), fake::EndOfTable()}));
    // Renoir would be AM4 by its signature; the board's socket decides first.
    SetUpMachine({"", AMD_HOST_BRIDGE, 0, 0x00860F01, L"", Is<SP3r2>});
    ASSERT_EQ(CPUInitialization(wdir.c_str(), machine.Table()), 1);
    EXPECT_TRUE(Is<SP3r2>(CurrentModel()));
    CPURelease();
    // On an Intel host bridge the same board's socket is ignored.
    SetUpMachine({"", INTEL_HOST_BRIDGE, 0, 0x000306A9, L"", Is<IvyBridgeCPU>});
    // The directory and the board table are unchanged from the first half; only the host bridge
    // and the signature differ.
    ASSERT_EQ(CPUInitialization(wdir.c_str(), machine.Table()), 1);
    EXPECT_TRUE(Is<IvyBridgeCPU>(CurrentModel()));
    CPURelease();
}

TEST_F(DetectionTest, WithoutATableNothingIsReadOrBuilt) {
    // No SetUpMachine call is needed, as the null table must be refused before any hardware
    // access.
    EXPECT_EQ(CPUInitialization(L"/dir", nullptr), 0);
    EXPECT_EQ(CurrentModel(), nullptr);
    EXPECT_TRUE(machine.Accesses().empty());
}

TEST_F(DetectionTest, UnansweredBridgeReadsLeaveTheProcessorToDecide) {
    machine.SetUnanswered(sim::Op::ReadPciConfig);
    // Both reads give 0: not Intel, and no chipset code.
    os.SetCpuid(1, 0, {0x00870F10, 0, 0, 0});
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_TRUE(Is<AM4APU>(CurrentModel()));
    // An unanswered read is still logged, with the value 0, so the order of the two reads can be
    // checked here too.
    EXPECT_EQ(machine.Accesses()[0], sim::PciRead(0, 0, 0, 0, 0));
    EXPECT_EQ(machine.Accesses()[1], sim::PciRead(0, 0x1F, 0, 0, 0));
}

TEST_F(DetectionTest, AFailedConstructionLeavesTheLibraryIdle) {
    // Alder Lake: the walk asks for the affinity mask after the table is kept.
    SetUpMachine({"", INTEL_HOST_BRIDGE, 0, 0x00090672, L"", Is<AlderLakeCPU>});
    // The exception strikes inside the model's constructor, when the table is already held, so the
    // failure path has something to give back.
    os.ThrowBadAllocOn("GetProcessAffinityMask");
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 0);
    EXPECT_EQ(g_controller, nullptr);
    EXPECT_EQ(g_cpu, nullptr);
    // The half-built object gave the hardware back.
    EXPECT_EQ(machine.ReleaseCount(), 1);
    // The failure comes before any affinity was changed, so there is nothing to restore.
    EXPECT_TRUE(os.AffinitySets().empty());
    // 77 is a value no machine here reports: if it survives, the call wrote nothing while no model
    // exists. The null second argument asks for the core count alone.
    u32 cores = 77;
    GetCPUCoreAndThread(&cores, nullptr);
    EXPECT_EQ(cores, 77u);

    // Nothing is left half-done: the next initialisation builds the model.
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_TRUE(Is<AlderLakeCPU>(CurrentModel()));
    GetCPUCoreAndThread(&cores, nullptr);
    EXPECT_EQ(cores, 4u);
    CPURelease();
    // One release from the failed construction and one from CPURelease.
    EXPECT_EQ(machine.ReleaseCount(), 2);
}

} // namespace
