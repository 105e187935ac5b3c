// The Intel TDP, the package power limits with the PL1 window, and the
// current limits through MSR 0x601 and through the mailbox, each through the
// exports on the model classes that serve them.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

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

using namespace testing_support;
using platform::WaitResult;
using sim::MsrRead;
using sim::MsrWrite;

namespace {

using Accesses = std::vector<sim::Access>;
using Builder = CPU* (*)(const HwAccessTable*);

template <typename Model> CPU* Make(const HwAccessTable* table) {
    return new Model(table);
}

struct ModelCase {
    const char* name;
    Builder build;
};

const ModelCase kSandyBridge{"SandyBridgeCPU", Make<SandyBridgeCPU>};
const ModelCase kSandyBridgeEP{"SandyBridgeCPU_EP", Make<SandyBridgeCPU_EP>};
const ModelCase kIvyBridge{"IvyBridgeCPU", Make<IvyBridgeCPU>};
const ModelCase kHaswell{"HaswellCPU", Make<HaswellCPU>};
const ModelCase kHaswellEP{"HaswellCPU_EP", Make<HaswellCPU_EP>};
const ModelCase kSkyLake{"SkyLakeCPU", Make<SkyLakeCPU>};
const ModelCase kSkyLakeX{"SkyLakeCPU_X", Make<SkyLakeCPU_X>};
const ModelCase kAlderLake{"AlderLakeCPU", Make<AlderLakeCPU>};
const ModelCase kArrowLake{"ArrowLakeCPU", Make<ArrowLakeCPU>};

const ModelCase kAllIntel[] = {kSandyBridge, kSandyBridgeEP, kIvyBridge, kHaswell,  kHaswellEP,
                               kSkyLake,     kSkyLakeX,      kAlderLake, kArrowLake};
// The classes whose SetPowerLimit leaves the window alone.
const ModelCase kMsrOnlySetters[] = {kSandyBridge, kSandyBridgeEP, kIvyBridge, kHaswell, kSkyLakeX};
// The classes that read and write the window.
const ModelCase kWindowClasses[] = {kSkyLake, kAlderLake, kArrowLake};
// The classes whose current limit lives in MSR 0x601.
const ModelCase kMsrCurrentSetters[] = {kSandyBridge, kSandyBridgeEP, kIvyBridge, kHaswell,
                                        kHaswellEP,   kSkyLake,       kSkyLakeX};
const ModelCase kMailboxCurrent[] = {kAlderLake, kArrowLake};

using fake::kMutexName;

// A test installs a model, scripts the registers, makes the exported call, and compares its output
// and the exact ordered record of accesses.
class IntelPowerLimitsTest : public LibraryFixture {
protected:
    // Places a model of the case's class as the library's model object, with
    // the record of accesses cleared.
    CPU& Install(const ModelCase& c) {
        // Tests call Install once per class in a loop, but the library is to be initialised once.
        // Each test gets a new fixture object, so the flag starts out false again in the next one.
        if (!initialised) {
            EXPECT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
            initialised = true;
        }
        CPU* model = c.build(machine.Table());
        InstallModel(model);
        // Drops what initialisation and earlier cases left in the record, so a test can compare
        // the whole record with its own call.
        machine.ClearAccesses();
        return *model;
    }
    bool initialised = false;
};

// --- TDP ---

struct TdpCase {
    // Low halves of MSR 0x606 and 0x614. The expected watts are the low 15 bits of infoLow shifted
    // right by the low 4 bits of unitLow: 1000 >> 3 = 125, 0x7FFF >> 14 = 1.
    u32 unitLow;
    u32 infoLow;
    u32 watts;
};

TEST_F(IntelPowerLimitsTest, TdpIsTheInfoFieldInPowerUnits) {
    const TdpCase cases[] = {
        {3, 1000, 125},
        {0, 1000, 1000},                   // a unit of 0: one step is 1 W
        {3, 1001, 125},                    // truncated
        {0xA0E03, 0xFFFF8000 | 1000, 125}, // bits above both fields are not looked at
        {15, 0x7FFF, 0},
        {14, 0x7FFF, 1},
        {0, 0, 0},
    };
    for (const ModelCase& m : kAllIntel) {
        CPU& cpu = Install(m);
        for (const TdpCase& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " unit " + std::to_string(c.unitLow) + " info " +
                         std::to_string(c.infoLow));
            // The high halves hold set bits on purpose: a TDP that took in more than its two low
            // fields would come out wrong.
            machine.SetMsr(0x606, c.unitLow, 0xFFFFFFFF);
            machine.SetMsr(0x614, c.infoLow, 0x12345678);
            cpu.m_msrLow = 0xCAFE;
            cpu.m_msrHigh = 0xF00D;
            machine.ClearAccesses();
            u32 watts = 0xDEAD;
            GetTDP(&watts);
            EXPECT_EQ(watts, c.watts);
            EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x606, c.unitLow, 0xFFFFFFFF),
                                                    MsrRead(0x614, c.infoLow, 0x12345678)}));
            // The TDP reads into locals: the scratch pair stays as it was.
            EXPECT_EQ(cpu.m_msrLow, 0xCAFEu);
            EXPECT_EQ(cpu.m_msrHigh, 0xF00Du);
        }
    }
}

// The scripted 3 and 1000 would give 125 W. An unanswered read counts as 0 instead, and the 0xDEAD
// start value shows that a result is still stored.
TEST_F(IntelPowerLimitsTest, UnansweredTdpReadsGiveZero) {
    Install(kSkyLake);
    machine.SetMsr(0x606, 3, 0);
    machine.SetMsr(0x614, 1000, 0);
    machine.SetUnanswered(sim::Op::ReadMsr);
    u32 watts = 0xDEAD;
    GetTDP(&watts);
    EXPECT_EQ(watts, 0u);
}

// --- Reading the power limits ---

constexpr u32 Window(u32 y, u32 z) {
    // Y takes bits 21:17 and Z bits 23:22. Nothing is masked, so Y must be at most 31 and Z at
    // most 3. Window(14, 3) = 0xDC0000.
    return (z << 22) | (y << 17);
}

// Power fields count eighths of a watt, rounded up: 1001 / 8 = 125.125 gives 126. The window is
// 2^Y * (1 + Z / 4) / 1024 seconds, also rounded up: Y 14 and Z 3 give 16384 * 1.75 / 1024 = 28.
struct ReadCase {
    const char* what;
    u32 low, high;
    u32 pl2, pl1, window;
};

// A zero window field still reads as 1, since 2^0 / 1024 s rounds up. Full power fields are 32767
// / 8 = 4095.875 W, hence 4096. The last row sets bits around the fields, which must not change
// the result.
const ReadCase kReadCases[] = {
    {"PL1 1000", 1000, 0, 0, 125, 1},
    {"PL1 1001 rounds up", 1001, 0, 0, 126, 1},
    {"PL2 1200", 0, 1200, 150, 0, 1},
    {"Y 14 Z 3", Window(14, 3), 0, 0, 0, 28},
    {"Y 0 Z 0", Window(0, 0), 0, 0, 0, 1},
    {"Y 16 Z 2", Window(16, 2), 0, 0, 0, 96},
    {"Y 10 Z 1", Window(10, 1), 0, 0, 0, 2}, // 1.25 s rounds up
    {"the largest window", Window(31, 3), 0, 0, 0, 3670016},
    {"full fields", 0x7FFF, 0x7FFF, 4096, 4096, 1},
    {"lock and neighbouring bits", 0xFF018000 | 1000 | Window(14, 3), 0x80FF8000 | 1200, 150, 125,
     28},
};

TEST_F(IntelPowerLimitsTest, PowerLimitsReadBackInWattsAndSeconds) {
    for (const ModelCase& m : kWindowClasses) {
        CPU& cpu = Install(m);
        for (const ReadCase& c : kReadCases) {
            SCOPED_TRACE(std::string(m.name) + ": " + c.what);
            machine.SetMsr(0x610, c.low, c.high);
            machine.ClearAccesses();
            u32 pl2 = 0xDEAD, pl1 = 0xDEAD, window = 0xDEAD;
            GetPowerLimit(&pl2, &pl1, &window);
            EXPECT_EQ(pl2, c.pl2);
            EXPECT_EQ(pl1, c.pl1);
            EXPECT_EQ(window, c.window);
            // The unit register 0x606 is not read: unlike the TDP, this getter works with fixed
            // steps of 1/8 W and 1/1024 s.
            EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x610, c.low, c.high)}));
            EXPECT_EQ(cpu.m_msrLow, c.low);
            EXPECT_EQ(cpu.m_msrHigh, c.high);
        }
    }
}

// An unanswered read counts as a register of 0. The window comes out as 1 and not 0, because the
// shortest encodable window rounds up to a whole second.
TEST_F(IntelPowerLimitsTest, UnansweredPowerLimitReadsAsZeroWattsAndOneSecond) {
    Install(kSkyLake);
    machine.SetMsr(0x610, 1000, 1200);
    machine.SetUnanswered(sim::Op::ReadMsr);
    u32 pl2 = 0xDEAD, pl1 = 0xDEAD, window = 0xDEAD;
    GetPowerLimit(&pl2, &pl1, &window);
    EXPECT_EQ(pl2, 0u);
    EXPECT_EQ(pl1, 0u);
    EXPECT_EQ(window, 1u);
}

TEST_F(IntelPowerLimitsTest, SkyLakeXReadsBothLimitsButNoWindow) {
    CPU& cpu = Install(kSkyLakeX);
    machine.SetMsr(0x610, 0xFF018000 | 1001 | Window(14, 3), 0x80FF8000 | 1200);
    u32 pl2 = 0xDEAD, pl1 = 0xDEAD, window = 0xBEEF;
    // Called on the object itself: the 0xBEEF must survive although the register holds an encoded
    // window of 28 s.
    cpu.GetPowerLimit(&pl2, &pl1, &window);
    EXPECT_EQ(pl2, 150u);
    EXPECT_EQ(pl1, 126u);
    EXPECT_EQ(window, 0xBEEFu);
    // Only the two power fields stay in the scratch pair.
    EXPECT_EQ(cpu.m_msrLow, 1001u);
    EXPECT_EQ(cpu.m_msrHigh, 1200u);

    // Through the export the two limits arrive.
    GetPowerLimit(&pl2, &pl1, &window);
    EXPECT_EQ(pl2, 150u);
    EXPECT_EQ(pl1, 126u);
}

// Both getters leave pl2 as the caller set it and access no register, so a caller on these classes
// has to provide its own start value.
TEST_F(IntelPowerLimitsTest, ModelsWithoutAPowerLimitGetterReadNothing) {
    for (const ModelCase& m : {kSandyBridge, kSandyBridgeEP, kIvyBridge, kHaswell, kHaswellEP}) {
        SCOPED_TRACE(m.name);
        CPU& cpu = Install(m);
        u32 pl2 = 0xDEAD, pl1 = 0xDEAD, window = 0xDEAD;
        cpu.GetPowerLimit(&pl2, &pl1, &window);
        EXPECT_EQ(pl2, 0xDEADu);
        EXPECT_TRUE(machine.Accesses().empty());
        cpu.GetCurrentLimit(&pl2);
        EXPECT_EQ(pl2, 0xDEADu);
        EXPECT_TRUE(machine.Accesses().empty());
    }
}

// --- Writing the power limits ---

constexpr u32 kOldLow = 0xA5A5A5A5;  // window bits 23:17 = 0x52 (Y 18, Z 2)
constexpr u32 kOldHigh = 0x5A5A5A5A; // lock clear

// Replaces bits 14:0 and keeps bit 15 and up. The field is not masked and must be at most 0x7FFF.
// WithPower(0xA5A5A5A5, 1000) = 0xA5A583E8.
u32 WithPower(u32 half, u32 field) {
    return (half & ~0x7FFFu) | field;
}

TEST_F(IntelPowerLimitsTest, MsrOnlySettersReplaceBothPowerFieldsAndKeepTheWindow) {
    for (const ModelCase& m : kMsrOnlySetters) {
        SCOPED_TRACE(m.name);
        Install(m);
        machine.SetMsr(0x610, kOldLow, kOldHigh);
        // PL2 comes first and goes to the high half, PL1 to the low half, in eighths of a watt:
        // 150 * 8 = 1200, 125 * 8 = 1000. The 28 seconds have no effect here, so bits 23:17 stay
        // 0x52.
        SetPowerLimit(150, 125, 28);
        const u32 low = WithPower(kOldLow, 1000);
        const u32 high = WithPower(kOldHigh, 1200);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrRead(0x610, kOldLow, kOldHigh), MsrWrite(0x610, low, high)}));
    }
}

// The two halves just written to the MSR go out again as PCI configuration writes, low at 0xE8 and
// high at 0xEC. The record is ordered, so swapped steps or halves fail.
TEST_F(IntelPowerLimitsTest, HaswellEPWritesTheUncoreCopyAfterTheMsr) {
    Install(kHaswellEP);
    machine.SetMsr(0x610, kOldLow, kOldHigh);
    SetPowerLimit(150, 125, 28);
    const u32 low = WithPower(kOldLow, 1000);
    const u32 high = WithPower(kOldHigh, 1200);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrRead(0x610, kOldLow, kOldHigh), MsrWrite(0x610, low, high),
                        sim::PciWrite(0xFF, 0x1E, 0, 0xE8, low),
                        sim::PciWrite(0xFF, 0x1E, 0, 0xEC, high)}));
    for (const sim::Access& a : machine.AccessesOf(sim::Op::WritePciConfig)) {
        EXPECT_EQ(a.accessCode, static_cast<uint32_t>(PciAccessCode));
    }
}

TEST_F(IntelPowerLimitsTest, WindowSettersWriteBothPowerFieldsAndTheWindow) {
    for (const ModelCase& m : kWindowClasses) {
        SCOPED_TRACE(m.name);
        Install(m);
        machine.SetMsr(0x610, kOldLow, kOldHigh);
        SetPowerLimit(150, 125, 28);
        // The old window bits 0x52 must be cleared first; OR alone would mix them with 0x6E, the
        // encoding of 28 s.
        const u32 low = (WithPower(kOldLow, 1000) & ~(0x7Fu << 17)) | Window(14, 3);
        const u32 high = WithPower(kOldHigh, 1200);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrRead(0x610, kOldLow, kOldHigh), MsrWrite(0x610, low, high)}));
        // And they read back as set.
        u32 pl2 = 0, pl1 = 0, window = 0;
        GetPowerLimit(&pl2, &pl1, &window);
        EXPECT_EQ(pl2, 150u);
        EXPECT_EQ(pl1, 125u);
        EXPECT_EQ(window, 28u);
    }
}

// Bit 31 of the high half is the lock. With it set, each class stops after the read, and
// HaswellCPU_EP leaves out its PCI writes too.
TEST_F(IntelPowerLimitsTest, ALockedRegisterIsOnlyRead) {
    const u32 lockedHigh = 0x80000000 | 1200;
    for (const ModelCase& m : kAllIntel) {
        SCOPED_TRACE(m.name);
        Install(m);
        machine.SetMsr(0x610, kOldLow, lockedHigh);
        SetPowerLimit(100, 90, 8);
        EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x610, kOldLow, lockedHigh)}));
    }
}

struct WindowCase {
    int seconds;
    u32 field; // bits 23:17 as written: (Z << 5) | Y
};

// The setter picks the longest encodable window that does not exceed the request. For 9 s that is
// Y 13, Z 0 = 8 s, as Z 1 is already 10 s; for 100 s it is 2^16 * 1.5 / 1024 = 96, the next being
// 112. From 4194304 s on, Y would need to be 32, which its five bits cannot hold, so the largest
// encoding is used.
TEST_F(IntelPowerLimitsTest, WindowEncodingFallsToTheNextLowerWindow) {
    const WindowCase cases[] = {
        {1, 10},
        {2, 11},
        {9, 13},            // written as 8 s
        {28, 3 << 5 | 14},  // exact
        {100, 2 << 5 | 16}, // written as 96 s
        {3, 2 << 5 | 11},   // 3 s exactly
        {2097151, 3 << 5 | 30},
        {2097152, 31},          // 2^31 / 1024 s
        {3670016, 3 << 5 | 31}, // the largest window the field holds
        {3670017, 3 << 5 | 31}, // beyond it: the largest
        {4194304, 3 << 5 | 31},
        {INT_MAX, 3 << 5 | 31},
    };
    Install(kSkyLake);
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        machine.SetMsr(0x610, kOldLow, kOldHigh);
        machine.ClearAccesses();
        SetPowerLimit(0, 0, c.seconds);
        const u32 written = static_cast<u32>(machine.Msr(0x610));
        EXPECT_EQ((written >> 17) & 0x7F, c.field);
        // No bit beyond the window and the PL1 field changes.
        EXPECT_EQ(written & ~(0x7Fu << 17) & ~0x7FFFu, kOldLow & ~(0x7Fu << 17) & ~0x7FFFu);
    }
}

// Zero or negative seconds leave bits 23:17 at 0x52, which is 2^18 * 1.5 / 1024 = 384 s, while
// both power fields are still written.
TEST_F(IntelPowerLimitsTest, AWindowOfZeroOrLessKeepsTheWindowBits) {
    Install(kAlderLake);
    for (int seconds : {0, -1, INT_MIN}) {
        SCOPED_TRACE(seconds);
        machine.SetMsr(0x610, kOldLow, kOldHigh);
        SetPowerLimit(150, 125, seconds);
        EXPECT_EQ(machine.Msr(0x610),
                  (uint64_t{WithPower(kOldHigh, 1200)} << 32) | WithPower(kOldLow, 1000));
    }
}

struct WattsCase {
    int watts;
    u32 field;
};

// The field is held between 0 and 0x7FFF. 4095 * 8 = 32760 fits, but 4096 * 8 = 0x8000 would spill
// into bit 15. 268435456 * 8 = 2^31 is past INT_MAX, so the limit must not depend on an int
// product.
TEST_F(IntelPowerLimitsTest, WattsStayInsideTheirFifteenBits) {
    const WattsCase cases[] = {
        {0, 0},
        {4095, 32760},
        {4096, 0x7FFF},      // 4095.875 W
        {268435455, 0x7FFF}, // the product with 8 still fits 32 bits
        {268435456, 0x7FFF}, // it no longer does
        {INT_MAX, 0x7FFF},
        {-1, 0}, // a negative power is taken as 0 W
        {INT_MIN, 0},
    };
    // SkyLakeCPU has to stay last: the read-back after the loop uses the model installed last, and
    // SandyBridgeCPU has no power limit getter.
    for (const ModelCase& m : {kSandyBridge, kSkyLake}) {
        Install(m);
        for (const WattsCase& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(c.watts));
            machine.SetMsr(0x610, kOldLow, kOldHigh);
            SetPowerLimit(c.watts, c.watts, 0);
            EXPECT_EQ(machine.Msr(0x610),
                      (uint64_t{WithPower(kOldHigh, c.field)} << 32) | WithPower(kOldLow, c.field));
        }
    }
    // 4096 W and more reads back as 4096.
    u32 pl2 = 0, pl1 = 0, window = 0;
    SetPowerLimit(5000, 4096, 0);
    GetPowerLimit(&pl2, &pl1, &window);
    EXPECT_EQ(pl2, 4096u);
    EXPECT_EQ(pl1, 4096u);
}

// --- Current limit through MSR 0x601 ---

TEST_F(IntelPowerLimitsTest, MsrCurrentLimitWritesEighthsOfAnAmpere) {
    // The old field 0x123 in bits 12:0 must be cleared before 200 * 8 = 1600 = 0x640 goes in,
    // giving 0x7FFFE640. The high half is written back as read.
    const u32 old = 0x7FFFE000 | 0x123; // lock clear
    for (const ModelCase& m : kMsrCurrentSetters) {
        SCOPED_TRACE(m.name);
        Install(m);
        machine.SetMsr(0x601, old, 0xABCD);
        SetCurrentLimit(200);
        EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x601, old, 0xABCD),
                                                MsrWrite(0x601, 0x7FFFE000 | 1600, 0xABCD)}));
    }
}

TEST_F(IntelPowerLimitsTest, ALockedCurrentConfigurationIsOnlyRead) {
    // In 0x601 the lock is bit 31 of the low half, not of the high half as in 0x610.
    const u32 locked = 0x80000000 | 1600;
    for (const ModelCase& m : kMsrCurrentSetters) {
        SCOPED_TRACE(m.name);
        Install(m);
        machine.SetMsr(0x601, locked, 0);
        SetCurrentLimit(100);
        EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x601, locked, 0)}));
    }
}

TEST_F(IntelPowerLimitsTest, MsrCurrentLimitStaysInsideItsThirteenBits) {
    // 1023 * 8 = 8184 fits the field, while 1024 * 8 = 8192 is one past 0x1FFF. 0x20000000 * 8 =
    // 2^32 would wrap to 0 in 32 bits and turn a huge request into 0 A, so the product cannot be
    // limited after it has wrapped.
    const struct {
        u32 amps;
        u32 field;
    } cases[] = {{0, 0}, {1023, 8184}, {1024, 0x1FFF}, {0x20000000, 0x1FFF}, {0xFFFFFFFF, 0x1FFF}};
    Install(kSkyLake);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amps);
        machine.SetMsr(0x601, 0x7FFFE000, 0);
        SetCurrentLimit(c.amps);
        EXPECT_EQ(machine.Msr(0x601), 0x7FFFE000u | c.field);
    }
}

// The low 13 bits are divided by 8: 1601 / 8 = 200.125 gives 201. The third row has the lock set,
// which does not hinder reading.
TEST_F(IntelPowerLimitsTest, MsrCurrentLimitReadsBackRoundedUp) {
    const struct {
        u32 low;
        u32 amps;
    } cases[] = {{1600, 200}, {1601, 201}, {0xFFFFE000 | 1600, 200}, {0x1FFF, 1024}, {0, 0}};
    for (const ModelCase& m : {kSkyLake, kSkyLakeX}) {
        CPU& cpu = Install(m);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(c.low));
            machine.SetMsr(0x601, c.low, 0x55);
            machine.ClearAccesses();
            u32 amps = 0xDEAD;
            GetCurrentLimit(&amps);
            EXPECT_EQ(amps, c.amps);
            EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x601, c.low, 0x55)}));
            EXPECT_EQ(cpu.m_msrLow, c.low & 0x1FFF);
        }
    }
    // A setting reads back as set.
    SetCurrentLimit(200);
    // The set above is accepted because the last row left 0x601 at 0, with the lock clear. A
    // locked row at the end of the table would block it.
    u32 amps = 0;
    GetCurrentLimit(&amps);
    EXPECT_EQ(amps, 200u);
}

// --- Current limit through the mailbox ---

TEST_F(IntelPowerLimitsTest, MailboxCurrentLimitReplacesBitsElevenToZero) {
    for (const ModelCase& m : kMailboxCurrent) {
        SCOPED_TRACE(m.name);
        Install(m);
        // Bit 31 of this reply is set and the limit is still written: the mailbox path has no lock
        // bit there.
        machine.SetMailboxReply(0x16, 0, 0xABCDE123);
        // Command 0x16 fetches the old data and 0x17 sends the merged data, both in the high half
        // of MSR 0x150 with bit 31 set. The field counts quarters of an ampere: 200 * 4 = 800 =
        // 0x320, so 0xABCDE123 becomes 0xABCDE320.
        SetCurrentLimit(200);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, 0x80000016), MsrRead(0x150, 0xABCDE123, 0),
                            MsrWrite(0x150, 0xABCDE000 | 800, 0x80000017)}));
    }
}

// 1023 * 4 = 4092 fits, 1024 * 4 = 0x1000 is one past the field, and 0x40000000 * 4 = 2^32 would
// wrap to 0. The larger requests must all end as 0xFFF.
TEST_F(IntelPowerLimitsTest, MailboxCurrentLimitStaysInsideItsTwelveBits) {
    const struct {
        u32 amps;
        u32 field;
    } cases[] = {{1023, 4092}, {1024, 0xFFF}, {0x40000000, 0xFFF}, {0xFFFFFFFF, 0xFFF}};
    Install(kAlderLake);
    machine.SetMailboxReply(0x16, 0, 0xFFFFF000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amps);
        machine.ClearAccesses();
        SetCurrentLimit(c.amps);
        ASSERT_EQ(machine.Accesses().size(), 3u);
        EXPECT_EQ(machine.Accesses()[2], MsrWrite(0x150, 0xFFFFF000 | c.field, 0x80000017));
    }
}

TEST_F(IntelPowerLimitsTest, MailboxCurrentLimitIsNotBuiltOnAFailedRead) {
    Install(kArrowLake);
    // The last argument is the high half of the reply. The setter takes the 1 as a failure and
    // sends no 0x17, since bits 31:12 would come from data it cannot rely on.
    machine.SetMailboxReply(0x16, 0, 0xABCDE123, 1);
    SetCurrentLimit(200);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x80000016), MsrRead(0x150, 0xABCDE123, 1)}));
}

// Cut, not rounded up as with MSR 0x601: 803 / 4 = 200.75 gives 200, and 0xFFF / 4 = 1023.75 gives
// 1023.
TEST_F(IntelPowerLimitsTest, MailboxCurrentLimitReadsWholeAmperes) {
    const struct {
        u32 data;
        u32 amps;
    } cases[] = {{803, 200}, {800, 200}, {0xFFFFF000 | 803, 200}, {0xFFF, 1023}, {3, 0}};
    for (const ModelCase& m : kMailboxCurrent) {
        CPU& cpu = Install(m);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(c.data));
            machine.SetMailboxReply(0x16, 0, c.data, 0x55);
            machine.ClearAccesses();
            u32 amps = 0xDEAD;
            GetCurrentLimit(&amps);
            EXPECT_EQ(amps, c.amps);
            EXPECT_EQ(machine.Accesses(),
                      (Accesses{MsrWrite(0x150, 0, 0x80000016), MsrRead(0x150, c.data, 0x55)}));
            EXPECT_EQ(cpu.m_msrLow, c.data & 0xFFF);
        }
    }
}

TEST_F(IntelPowerLimitsTest, SkippedMailboxCurrentLimitReportsZeroAndWritesNothing) {
    os.CreateMutex(kMutexName);
    for (const ModelCase& m : kMailboxCurrent) {
        SCOPED_TRACE(m.name);
        CPU& cpu = Install(m);
        machine.SetMailboxReply(0x16, 0, 803);
        // The last register value the object holds is not a limit.
        cpu.m_msrLow = 0xFFF;
        // Each skipped call is given two time-outs. The getter then stores 0, not the 1023 A that
        // the leftover 0xFFF would decode to.
        os.ScriptWaits({WaitResult::Timeout, WaitResult::Timeout});
        u32 amps = 0xDEAD;
        GetCurrentLimit(&amps);
        EXPECT_EQ(amps, 0u);
        os.ScriptWaits({WaitResult::Timeout, WaitResult::Timeout});
        SetCurrentLimit(200);
        EXPECT_TRUE(machine.Accesses().empty());

        // Obtained: one release per sequence.
        const int releases = os.MutexReleases();
        const size_t requests = machine.MailboxRequests().size();
        os.ScriptWaits({WaitResult::Signaled, WaitResult::Signaled});
        GetCurrentLimit(&amps);
        SetCurrentLimit(200);
        EXPECT_EQ(amps, 200u);
        // Two releases for two calls: the setter reads and writes under one hold of the mutex, so
        // another holder cannot change the data in between.
        EXPECT_EQ(os.MutexReleases(), releases + 2);
        EXPECT_EQ(machine.MailboxRequests().size(), requests + 3);
    }
}

} // namespace
