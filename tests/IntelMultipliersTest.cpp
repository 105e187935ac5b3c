// Multiplier setting of the Intel models through the exports: the
// performance-control step, the physical and PCI paths, the mailbox maximum
// and feature bits chosen by class and code name, the lock outcomes, ratios
// outside 0..255, and the multiplier read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HaswellCPU.h"
#include "intel/HaswellCPU_EP.h"
#include "intel/IntelCodeNames.h"
#include "intel/IvyBridgeCPU.h"
#include "intel/SandyBridgeCPU.h"
#include "intel/SandyBridgeCPU_EP.h"
#include "intel/SkyLakeCPU.h"
#include "intel/SkyLakeCPU_X.h"
#include "support/LibraryFixture.h"
#include "support/NamedModel.h"

using namespace testing_support;
using platform::WaitResult;
using sim::Concat;
using sim::MsrRead;
using sim::MsrWrite;

namespace {

using Accesses = std::vector<sim::Access>;
namespace names = intel::codename;

using fake::kMutexName;

// MSR 0x199 before the write: 0x12 in bits 15:8, other bits set around it.
constexpr u32 PERF_CTL_LOW = 0xABCD12EF, PERF_CTL_HIGH = 0x00000055;
// MSR 0x1AD: one-core turbo ratio 0x33.
constexpr u32 TURBO_LOW = 0x30313233, TURBO_HIGH = 0x2C2D2E2F;
// The switches word answered by command 0x18: bit 2 already set.
constexpr u32 SWITCHES = 0x80000105;

// The performance-control step for a ratio whose truncation is `ratio`.
Accesses PerfCtl(u32 ratio) {
    // Only bits 15:8 change: for ratio 35 (0x23) the low half goes from 0xABCD12EF to 0xABCD23EF,
    // and the high half is written back as read. A setter that wrote only the ratio would lose the
    // surrounding bits and fail here. The ratio must fit in 8 bits, or the shift would spill into
    // bit 16.
    return {MsrRead(0x199, PERF_CTL_LOW, PERF_CTL_HIGH),
            MsrWrite(0x199, (PERF_CTL_LOW & ~0xFF00u) | ratio << 8, PERF_CTL_HIGH)};
}
// The read that supplies the maximum when the caller's own is not used: its low byte, 0x33, is
// what the rows then expect in MaxRatio.
Accesses OneCoreRatio() {
    return {MsrRead(0x1AD, TURBO_LOW, TURBO_HIGH)};
}
// The value travels in the low half of MSR 0x150, the command in the low byte of the high half.
// One write is the whole step; no answer is read.
Accesses MaxRatio(u32 max) {
    return {MsrWrite(0x150, max, 0x8000001D)};
}
// A request with zero data, its answer, and a write back only if the status in the answer's high
// half is 0. The old word is kept and 0x14 is ORed in: 0x80000105 becomes 0x80000115, so the bit 2
// already set must survive and only bit 4 is new.
Accesses FeatureBits(u32 status = 0) {
    Accesses a{MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, SWITCHES, status)};
    if (status == 0) {
        a.push_back(MsrWrite(0x150, SWITCHES | 0x14, 0x80000019));
    }
    return a;
}

// Install is public because the lambdas made by Of call it from outside the class.
class IntelMultipliersTest : public LibraryFixture {
public:
    // The core count has to be scripted before a model is built, since the constructors read MSR
    // 0x35.
    void SetUp() override {
        machine.SetMsr(0x35, (6u << 16) | 12u, 0);
        // A brand text, so that the ones the models build do not matter.
        os.SetBrandString("Test processor");
    }

    // Places a model of class Model with the given code name; the mailbox
    // mutex exists when asked for. Scripts the registers the setters read.
    template <class Model> CPU& Install(const wchar_t* codeName, bool mutexExists = false) {
        // The mutex is created ahead of the initialisation, so it is there whenever the library
        // looks for it.
        if (mutexExists) {
            os.CreateMutex(kMutexName);
        }
        // The initialisation brings up the library with whatever model it detects; the model under
        // test then takes that place. This lets a row pair a class with a code name regardless of
        // the simulated CPUID.
        EXPECT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        auto* model = new NamedModel<Model>(machine.Table(), codeName);
        InstallModel(model);
        // The registers are scripted after construction and the log is cleared last, so the
        // accesses a test compares are those of the exported call alone, not those of detection or
        // the constructors.
        machine.SetMsr(0x199, PERF_CTL_LOW, PERF_CTL_HIGH);
        machine.SetMsr(0x1AD, TURBO_LOW, TURBO_HIGH);
        machine.SetMailboxReply(0x18, 0, SWITCHES);
        machine.ClearAccesses();
        return *model;
    }
};

using Installer = std::function<CPU&(IntelMultipliersTest&, const wchar_t*, bool)>;

// Hides the model class behind one function type, so that a table row can carry it as a value. The
// explicit CPU& return type matters: without it the lambda would deduce a return by value instead
// of handing on the reference.
template <class Model> Installer Of() {
    return [](IntelMultipliersTest& t, const wchar_t* name, bool mutex) -> CPU& {
        return t.Install<Model>(name, mutex);
    };
}

// One call and its complete trace. The ratio, altPath and maxRatio go to SetCPUMutilper in that
// order, and expected lists every access in sequence, so an extra, missing or reordered one fails
// the row.
struct SetCase {
    const char* what;
    Installer install;
    const wchar_t* codeName;
    float ratio;
    u8 altPath;
    u8 maxRatio;
    Accesses expected;
};

using IntelMultipliersTable = IntelMultipliersTest;

// The rows shared by the tests of the multiplier setter. Some pass arguments that must have no
// effect: SkyLakeCPU on Coffee Lake gets altPath 1 and maxRatio 0x40, yet still goes through MSR
// 0x199 and takes 0x33 from MSR 0x1AD as its maximum.
std::vector<SetCase> SetCases() {
    const float r = 35.9f; // truncates to 35 (0x23)
    // Conversion truncates toward zero, so 42.7 gives 42, 255.9 still fits as 255, and -0.5 is
    // accepted as 0 where rounding down would give -1. When a row has all the steps, their order
    // is the turbo-ratio read, performance control, the maximum, then the feature bits.
    return {
        // Performance control alone.
        {"SandyBridgeCPU", Of<SandyBridgeCPU>(), names::kSandyBridge, r, 0, 0, PerfCtl(35)},
        {"SandyBridgeCPU_EP", Of<SandyBridgeCPU_EP>(), names::kSandyBridgeE, r, 0, 0, PerfCtl(35)},
        {"IvyBridgeCPU", Of<IvyBridgeCPU>(), names::kIvyBridge, r, 0, 0, PerfCtl(35)},
        {"HaswellCPU", Of<HaswellCPU>(), names::kHaswell, r, 0, 0, PerfCtl(35)},
        {"HaswellCPU_EP on Haswell-E", Of<HaswellCPU_EP>(), names::kHaswellE, r, 0, 0, PerfCtl(35)},
        // One physical or PCI write and nothing else.
        {"SandyBridgeCPU, other path",
         Of<SandyBridgeCPU>(),
         names::kSandyBridge,
         42.7f,
         1,
         0,
         {sim::PhysWriteValue(0xFED15990, 42)}},
        {"IvyBridgeCPU, other path",
         Of<IvyBridgeCPU>(),
         names::kIvyBridge,
         42.7f,
         1,
         0,
         {sim::PhysWriteValue(0xFED15990, 42)}},
        {"HaswellCPU, other path",
         Of<HaswellCPU>(),
         names::kHaswell,
         42.7f,
         2,
         0,
         {sim::PhysWriteValue(0xFED15990, 42)}},
        {"HaswellCPU_EP on Broadwell-E, other path",
         Of<HaswellCPU_EP>(),
         names::kBroadwellE,
         42.7f,
         1,
         0,
         {sim::PhysWriteValue(0xFED15990, 42)}},
        {"SandyBridgeCPU_EP, other path",
         Of<SandyBridgeCPU_EP>(),
         names::kIvyBridgeE,
         42.7f,
         1,
         0,
         {sim::PciWrite(0xFF, 0x0A, 0, 0xD8, 42)}},
        // Broadwell-E: the ratio itself as the maximum.
        {"HaswellCPU_EP on Broadwell-E", Of<HaswellCPU_EP>(), names::kBroadwellE, 42.7f, 0, 0,
         Concat({PerfCtl(42), MaxRatio(42)})},
        // SkyLakeCPU by code name.
        {"SkyLakeCPU on Coffee Lake", Of<SkyLakeCPU>(), names::kCoffeeLake, r, 1, 0x40,
         Concat({OneCoreRatio(), PerfCtl(35), MaxRatio(0x33)})},
        {"SkyLakeCPU on Comet Lake", Of<SkyLakeCPU>(), names::kCometLake, r, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(35), MaxRatio(0x33), FeatureBits()})},
        {"SkyLakeCPU on Rocket Lake", Of<SkyLakeCPU>(), names::kRocketLake, r, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(35), MaxRatio(0x33), FeatureBits()})},
        {"SkyLakeCPU on SkyLake", Of<SkyLakeCPU>(), names::kSkyLake, r, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(35)})},
        {"SkyLakeCPU on KabyLake", Of<SkyLakeCPU>(), names::kKabyLake, r, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(35)})},
        {"SkyLakeCPU on Tiger Lake", Of<SkyLakeCPU>(), names::kTigerLake, r, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(35)})},
        // SkyLakeCPU_X by code name.
        {"SkyLakeCPU_X on SkyLake-X", Of<SkyLakeCPU_X>(), names::kSkyLakeX, r, 1, 0,
         Concat({OneCoreRatio(), PerfCtl(35), MaxRatio(0x33)})},
        {"SkyLakeCPU_X on Cascade Lake-X", Of<SkyLakeCPU_X>(), names::kCascadeLakeX, r, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(35), MaxRatio(0x33)})},
        {"SkyLakeCPU_X on KabyLake-X", Of<SkyLakeCPU_X>(), names::kKabyLakeX, r, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(35)})},
        // The hybrid models: maxRatio, or the one-core ratio when it is 0.
        {"AlderLakeCPU, no maximum", Of<AlderLakeCPU>(), names::kAlderLake, 40.0f, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(40), MaxRatio(0x33), FeatureBits()})},
        {"AlderLakeCPU, maximum 0x30, other path", Of<AlderLakeCPU>(), names::kRaptorLake, 40.0f, 1,
         0x30, Concat({PerfCtl(40), MaxRatio(0x30), FeatureBits()})},
        {"ArrowLakeCPU, no maximum", Of<ArrowLakeCPU>(), names::kArrowLake, 40.0f, 0, 0,
         Concat({OneCoreRatio(), PerfCtl(40), MaxRatio(0x33), FeatureBits()})},
        {"ArrowLakeCPU, maximum 0x30", Of<ArrowLakeCPU>(), names::kMeteorLake, 40.0f, 0, 0x30,
         Concat({PerfCtl(40), MaxRatio(0x30), FeatureBits()})},
        // The field's ends.
        {"ratio 255.9", Of<SandyBridgeCPU>(), names::kSandyBridge, 255.9f, 0, 0, PerfCtl(255)},
        {"ratio -0.5", Of<SandyBridgeCPU>(), names::kSandyBridge, -0.5f, 0, 0, PerfCtl(0)},
    };
}

// No mutex exists here, and the mailbox steps are still expected: a missing mutex does not count
// as a failed lock. CPURelease ends each row so that the next one can initialise again.
TEST_F(IntelMultipliersTable, EachClassWritesItsSequence) {
    for (const SetCase& c : SetCases()) {
        SCOPED_TRACE(c.what);
        c.install(*this, c.codeName, false);
        SetCPUMutilper(c.ratio, c.altPath, c.maxRatio);
        EXPECT_EQ(machine.Accesses(), c.expected) << machine.Dump();
        CPURelease();
    }
}

// A row's accesses must be the same with the mutex present as without it. Comet Lake makes four
// mailbox accesses, yet they share a single wait and release.
TEST_F(IntelMultipliersTable, MailboxStepsRunUnderTheMutexAndOnlyThey) {
    for (const SetCase& c : SetCases()) {
        SCOPED_TRACE(c.what);
        c.install(*this, c.codeName, true);
        // The waits and releases add up over the rows, so each row compares against its own
        // starting counts.
        const size_t waitsBefore = os.WaitTimeouts().size();
        const int releasesBefore = os.MutexReleases();
        SetCPUMutilper(c.ratio, c.altPath, c.maxRatio);
        EXPECT_EQ(machine.Accesses(), c.expected);
        bool usesMailbox = false;
        for (const sim::Access& a : c.expected) {
            usesMailbox = usesMailbox || a.address == 0x150;
        }
        // One wait and one release around the mailbox steps, none without.
        EXPECT_EQ(os.WaitTimeouts().size() - waitsBefore, usesMailbox ? 1u : 0u);
        EXPECT_EQ(os.MutexReleases() - releasesBefore, usesMailbox ? 1 : 0);
        CPURelease();
    }
}

// A skipped mailbox sequence: the performance-control step stands, no
// mailbox register is touched.
TEST_F(IntelMultipliersTable, ASkippedMailboxSequenceLeavesOnlyThePerformanceControlStep) {
    for (const SetCase& c : SetCases()) {
        SCOPED_TRACE(c.what);
        c.install(*this, c.codeName, true);
        // Scripted after the install, so that nothing done there can use up the timeouts. With two
        // of them, a second attempt after the first would fail as well.
        os.ScriptWaits({WaitResult::Timeout, WaitResult::Timeout});
        SetCPUMutilper(c.ratio, c.altPath, c.maxRatio);
        // The expectation is the full sequence without MSR 0x150. Comet Lake goes from seven
        // accesses to three: the turbo-ratio read, which needs no lock, and the
        // performance-control pair.
        Accesses expected;
        for (const sim::Access& a : c.expected) {
            if (a.address != 0x150) {
                expected.push_back(a);
            }
        }
        EXPECT_EQ(machine.Accesses(), expected);
        // Clears the script so that no unused timeout reaches the next row.
        os.ScriptWaits({});
        CPURelease();
    }
}

// A nonzero status means the answered word cannot be used as the base for the write, so command
// 0x19 must not follow. The steps before it stand.
TEST_F(IntelMultipliersTest, AFailedSwitchesReadWritesNoFeatureBits) {
    for (bool arrow : {false, true}) {
        SCOPED_TRACE(arrow ? "ArrowLakeCPU" : "AlderLakeCPU");
        if (arrow) {
            Install<ArrowLakeCPU>(names::kArrowLake);
        } else {
            Install<AlderLakeCPU>(names::kAlderLake);
        }
        // Has to follow Install, which scripts a successful answer to the same command.
        machine.SetMailboxReply(0x18, 0, SWITCHES, 1);
        // A maximum of 0x30 is given, so the trace has no read of MSR 0x1AD.
        SetCPUMutilper(40.0f, 0, 0x30);
        EXPECT_EQ(machine.Accesses(), Concat({PerfCtl(40), MaxRatio(0x30), FeatureBits(1)}));
        CPURelease();
    }
    // The same rule for SkyLakeCPU, with status 0x80: any bit of the status counts, not just the
    // lowest. Here the maximum is 0, so the turbo-ratio read comes first.
    Install<SkyLakeCPU>(names::kRocketLake);
    machine.SetMailboxReply(0x18, 0, SWITCHES, 0x80);
    SetCPUMutilper(40.0f, 0, 0);
    EXPECT_EQ(machine.Accesses(),
              Concat({OneCoreRatio(), PerfCtl(40), MaxRatio(0x33), FeatureBits(0x80)}));
}

// Ratios that do not truncate into the 8-bit field touch nothing, on every
// path.
TEST_F(IntelMultipliersTable, ARatioOutsideTheFieldTouchesNothing) {
    // -1 and 256 are the nearest whole values outside the field. NaN compares false with
    // everything, so a check has to be phrased to reject it, and it must come before the
    // conversion, because converting an out-of-range float to an integer is undefined. Even the
    // read of MSR 0x1AD must wait for that check.
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {-1.0f, -300.0f, 256.0f, 1e10f, std::nanf(""), inf, -inf};
    for (const SetCase& c : SetCases()) {
        for (float ratio : bad) {
            SCOPED_TRACE(testing::Message() << c.what << ", ratio " << ratio);
            c.install(*this, c.codeName, true);
            SetCPUMutilper(ratio, c.altPath, c.maxRatio);
            EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
            CPURelease();
        }
    }
}

// --- The multiplier read back ---

TEST_F(IntelMultipliersTable, PerformanceControlClassesReadBits15To8) {
    // These classes take the ratio from MSR 0x199 and never wait on the mutex, even though it
    // exists.
    const std::vector<std::pair<const char*, Installer>> models = {
        {"SandyBridgeCPU", Of<SandyBridgeCPU>()},
        {"SandyBridgeCPU_EP", Of<SandyBridgeCPU_EP>()},
        {"IvyBridgeCPU", Of<IvyBridgeCPU>()},
    };
    for (const auto& [what, install] : models) {
        SCOPED_TRACE(what);
        install(*this, L"", true);
        // Bits 15:8 hold 0x2A, which is 42, and all the bits around them are ones, so a wrong mask
        // or shift shows. The mailbox would answer 0x2B, so a result of 43 would give away the
        // wrong source.
        machine.SetMsr(0x199, 0xFFFF2AFF, 0xFFFFFFFF);
        machine.SetMailboxReply(0x10, 0, 0x2B);
        float ratio = -1.0f;
        GetCPUsetMutilper(&ratio);
        EXPECT_EQ(ratio, 42.0f);
        EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x199, 0xFFFF2AFF, 0xFFFFFFFF)}));
        EXPECT_TRUE(os.WaitTimeouts().empty());
        CPURelease();
    }
}

TEST_F(IntelMultipliersTable, MailboxClassesReadTheRatioByteOfCommand0x10) {
    const std::vector<std::pair<const char*, Installer>> models = {
        {"HaswellCPU", Of<HaswellCPU>()},     {"HaswellCPU_EP", Of<HaswellCPU_EP>()},
        {"SkyLakeCPU", Of<SkyLakeCPU>()},     {"SkyLakeCPU_X", Of<SkyLakeCPU_X>()},
        {"AlderLakeCPU", Of<AlderLakeCPU>()}, {"ArrowLakeCPU", Of<ArrowLakeCPU>()},
    };
    for (const auto& [what, install] : models) {
        SCOPED_TRACE(what);
        install(*this, L"", true);
        // Only the low byte, 0x2B or 43, is the ratio; the other bytes are filled to show that
        // they are masked off.
        machine.SetMailboxReply(0x10, 0, 0x1234562B, 0);
        float ratio = -1.0f;
        GetCPUsetMutilper(&ratio);
        EXPECT_EQ(ratio, 43.0f);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x1234562B, 0)}));

        // Skipped: 0, not the low byte of whatever register was read last.
        machine.ClearAccesses();
        // The low byte 0x89 would come out as 137 if the skipped query returned leftovers.
        machine.SetMsr(0x198, 0x2D89, 0);
        float current = 0;
        GetCPUMutilper(&current); // leaves MSR 0x198 in the scratch pair
        // Drops the read of MSR 0x198 from the log, so that the check for no accesses covers the
        // skipped query alone.
        machine.ClearAccesses();
        os.ScriptWaits({WaitResult::Timeout, WaitResult::Timeout});
        // Set to -1 again so that a written 0 can be told from a variable left alone.
        ratio = -1.0f;
        GetCPUsetMutilper(&ratio);
        EXPECT_EQ(ratio, 0.0f);
        EXPECT_TRUE(machine.Accesses().empty());
        os.ScriptWaits({});
        CPURelease();
    }
}

} // namespace

namespace {

// The models that detection builds from the CPUID signature and the chipset,
// with the code names their own texts give: the mailbox commands that one
// SetCPUMutilper and one SetCPUAtomTurboRatio issue.
struct DetectedCase {
    const char* what;
    u32 lpc;  // PCI register 0 of 00:1F.0
    u32 eax1; // CPUID leaf 1 EAX
    std::vector<u32> mailboxCommands;
};

// The signature alone does not decide the model: 0x000906E9 is Kaby Lake with no chipset id but
// Kaby Lake-X with 0xA2D28086. Skylake-X and Cascade Lake-X share a chipset id and differ only in
// the lowest digit of the signature.
const DetectedCase kDetectedCases[] = {
    {"Coffee Lake", 0xA2A18086, 0x000906EA, {0x1D}},
    {"Comet Lake", 0, 0x000A0655, {0x1D, 0x18, 0x19}},
    {"Rocket Lake", 0, 0x000A0671, {0x1D, 0x18, 0x19}},
    {"Kaby Lake", 0, 0x000906E9, {}},
    {"Skylake", 0, 0x000506E3, {}},
    {"Tiger Lake", 0, 0x000806C1, {}},
    {"Skylake-X", 0xA2D28086, 0x00050654, {0x1D}},
    {"Cascade Lake-X", 0xA2D28086, 0x00050657, {0x1D}},
    {"Kaby Lake-X", 0xA2D28086, 0x000906E9, {}},
    {"Broadwell-E", 0, 0x000406F1, {0x1D}},
    {"Haswell-E", 0, 0x000306F2, {}},
    {"Haswell", 0, 0x000306C3, {}},
};

TEST_F(IntelMultipliersTest, DetectedModelsChooseTheirMailboxStepsByTheirOwnCodeName) {
    for (const DetectedCase& c : kDetectedCases) {
        SCOPED_TRACE(c.what);
        machine.SetPci(0, 0, 0, 0, 0x46608086);
        // Written in every row, zero included, because the simulated register would otherwise keep
        // the chipset of the row before.
        machine.SetPci(0, 0x1F, 0, 0, c.lpc);
        os.SetCpuid(1, 0, {c.eax1, 0, 0, 0});
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        // The request log grows over the rows, so only entries from this point on belong to the
        // call.
        const size_t before = machine.MailboxRequests().size();
        SetCPUMutilper(40.0f, 0, 0);
        std::vector<u32> commands;
        for (size_t i = before; i < machine.MailboxRequests().size(); ++i) {
            // Keeps the command byte and drops the top bit: 0x8000001D becomes 0x1D. Order counts
            // in the comparison, so 0x18 must come before 0x19.
            commands.push_back(machine.MailboxRequests()[i].first & 0xFF);
        }
        EXPECT_EQ(commands, c.mailboxCommands);
        EXPECT_EQ(machine.Msr(0x199) & 0xFF00, 40u << 8);
        CPURelease();
    }
}

TEST_F(IntelMultipliersTest, DetectedHybridModelsChooseTheirAtomGroups) {
    // Alder Lake and Raptor Lake share a host bridge id, so the CPUID signature alone separates
    // them. The groups value holds one core count per byte, lowest first: 1, 2, 3 up to 8 for
    // Alder Lake, and 4, 8, 12 up to 32 for the other two.
    const struct {
        const char* what;
        u32 hostBridge;
        u32 eax1;
        uint64_t groups;
    } cases[] = {
        {"Alder Lake", 0xA7038086, 0x00090672, 0x0807060504030201},
        {"Raptor Lake", 0xA7038086, 0x000B0671, 0x201C1814100C0804},
        {"Arrow Lake", 0x7D1A8086, 0x000C0662, 0x201C1814100C0804},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine.SetPci(0, 0, 0, 0, c.hostBridge);
        os.SetCpuid(1, 0, {c.eax1, 0, 0, 0});
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        // Raptor Lake and Arrow Lake expect the same groups, so without this reset the second
        // could pass on the value left by the first.
        machine.SetMsr(0x651, 0);
        // Index 0 selects the lowest byte of MSR 0x650, which is why only that byte is checked,
        // while MSR 0x651 is compared whole.
        SetCPUAtomTurboRatio(0, 0x30);
        EXPECT_EQ(machine.Msr(0x651), c.groups);
        EXPECT_EQ(machine.Msr(0x650) & 0xFF, 0x30u);
        CPURelease();
    }
}

} // namespace
