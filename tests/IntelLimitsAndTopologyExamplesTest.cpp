// The worked examples of the Intel power, current and TVB limits, the Arrow
// Lake mailbox write and the hybrid-core topology, run through the exports on
// models that the factory built from the machine's host bridge, LPC bridge
// and CPUID signature, as a host would get them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HaswellCPU.h"
#include "intel/HaswellCPU_EP.h"
#include "intel/HybridTopology.h"
#include "intel/IvyBridgeCPU.h"
#include "intel/SandyBridgeCPU.h"
#include "intel/SandyBridgeCPU_EP.h"
#include "intel/SkyLakeCPU.h"
#include "intel/SkyLakeCPU_X.h"
#include "support/LibraryFixture.h"

using namespace testing_support;
using sim::MsrRead;
using sim::MsrWrite;
using sim::PciWrite;

namespace {

using Accesses = std::vector<sim::Access>;

// The core types that CPUID leaf 0x1A reports in the top byte of EAX; SetProcessor shifts them
// there.
constexpr u32 CORE_TYPE_P = 0x40;
constexpr u32 CORE_TYPE_ATOM = 0x20;

// One machine as the factory sees it.
struct Machine {
    const char* name;
    u32 chipsetCode; // low byte of the LPC bridge's device id
    u32 eax1;        // CPUID leaf 1 EAX
    // Boot calls this on the model that the factory made, so a signature or chipset code that
    // leads to another class fails at the start.
    bool (*is)(const CPU*);
};

// A null model gives false rather than a crash, because dynamic_cast of null is null.
template <typename Model> bool Is(const CPU* cpu) {
    return dynamic_cast<const Model*>(cpu) != nullptr;
}

const Machine kSandyBridge{"SandyBridgeCPU", 0x1C, 0x000206A7, Is<SandyBridgeCPU>};
const Machine kSandyBridgeEP{"SandyBridgeCPU_EP", 0x1D, 0x000206D7, Is<SandyBridgeCPU_EP>};
const Machine kIvyBridge{"IvyBridgeCPU", 0x1E, 0x000306A9, Is<IvyBridgeCPU>};
const Machine kHaswell{"HaswellCPU", 0x8C, 0x000306C3, Is<HaswellCPU>};
const Machine kHaswellEP{"HaswellCPU_EP", 0x8D, 0x000306F2, Is<HaswellCPU_EP>};
const Machine kSkyLake{"SkyLakeCPU", 0xA1, 0x000906EA, Is<SkyLakeCPU>};
const Machine kSkyLakeX{"SkyLakeCPU_X", 0xD2, 0x00050654, Is<SkyLakeCPU_X>};
const Machine kAlderLake{"AlderLakeCPU", 0x7A, 0x000B0671, Is<AlderLakeCPU>};
// Has the same chipset code as kAlderLake, so between these two only the CPUID signature decides
// which class is built.
const Machine kArrowLake{"ArrowLakeCPU", 0x7A, 0x000C0662, Is<ArrowLakeCPU>};

const Machine kAllIntel[] = {kSandyBridge, kSandyBridgeEP, kIvyBridge, kHaswell,  kHaswellEP,
                             kSkyLake,     kSkyLakeX,      kAlderLake, kArrowLake};

class IntelLimitsExamplesTest : public LibraryFixture {
protected:
    // Detected core types outlive a model, so they are dropped before each test. The library is
    // not started here: a test first describes its processor and then calls Boot.
    void SetUp() override { ForgetHybridDetection(); }

    // A processor with `cores` cores and `threads` logical processors behind a
    // host bridge with `deviceId`; the first `pThreads` logical processors are
    // P-core threads, the others atoms.
    void SetProcessor(u32 deviceId, u32 cores, u32 threads, u32 pThreads, u32 maxLeaf = 0x20) {
        // The device id is the high half of the first PCI dword and the vendor id 0x8086 the low
        // half.
        machine.SetPci(0, 0, 0, 0, (deviceId << 16) | 0x8086);
        machine.SetMsr(0x35, (cores << 16) | threads, 0);
        // The highest leaf must be at least 0x1A for the core types below to be available; the
        // default of 0x20 allows that.
        os.SetCpuid(0, 0, {maxLeaf, 0, 0, 0});
        // With 24 threads and pThreads 16, processors 0 to 15 report 0x40000000 and 16 to 23
        // report 0x20000000. The bound of 64 matches the width of the affinity mask.
        for (u32 i = 0; i < threads && i < 64; ++i) {
            os.SetCpuidOn(static_cast<int>(i), 0x1A, 0,
                          {(i < pThreads ? CORE_TYPE_P : CORE_TYPE_ATOM) << 24, 0, 0, 0});
        }
        // Shifting a 64-bit value by 64 is undefined, so a full machine gets its mask directly.
        // For 24 threads the shift gives 0xFFFFFF.
        os.SetAffinity(threads >= 64 ? ~uint64_t{0} : (uint64_t{1} << threads) - 1);
    }

    // Starts the library on `m` through the real factory; the accesses made
    // until then are cleared.
    CPU& Boot(const Machine& m) {
        machine.SetPci(0, 0x1F, 0, 0, (m.chipsetCode << 16) | 0x8086);
        os.SetCpuid(1, 0, {m.eax1, 0, 0, 0});
        // A test that called SetProcessor before keeps its processor, also over a second Boot.
        // Otherwise the machine gets 8 P-cores with two threads each and 8 atoms: 16 cores and 24
        // threads.
        if (!machine.HasMsr(0x35)) {
            SetProcessor(0x4660, 16, 24, 16);
        }
        EXPECT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        CPU* cpu = CurrentModel();
        EXPECT_NE(cpu, nullptr);
        EXPECT_TRUE(m.is(cpu)) << m.name;
        machine.ClearAccesses();
        return *cpu;
    }

    // Takes the processor set just before the call. The release must come first so that Boot
    // initialises anew, and without the forgetting the new model could take over the core types of
    // the previous processor.
    void Restart(const Machine& m) {
        CPURelease();
        ForgetHybridDetection();
        Boot(m);
    }
};

// --- TDP ---

TEST_F(IntelLimitsExamplesTest, TdpIsTheInfoFieldScaledByThePowerUnit) {
    struct Case {
        u32 unit, info, watts;
    };
    // The unit is a power of two that divides the field: 1000 / 2^3 is 125, and with unit 0 the
    // field is already in watts. 1001 / 8 is 125.125 and gives 125, so TDP rounds down where the
    // power limits round up.
    const Case cases[] = {{3, 1000, 125}, {0, 1000, 1000}, {3, 1001, 125}};
    for (const Machine& m : kAllIntel) {
        Boot(m);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " info " + std::to_string(c.info));
            // The bits of 0xA0E00 lie outside the power unit, and those of 0x00FF0000 below lie
            // above the info field. Reading too many bits of either register would change the
            // result.
            machine.SetMsr(0x606, 0xA0E00 | c.unit, 0);
            machine.SetMsr(0x614, 0x00FF0000 | c.info, 0);
            machine.ClearAccesses();
            u32 watts = 0xDEAD;
            GetTDP(&watts);
            EXPECT_EQ(watts, c.watts);
            EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x606, 0xA0E00 | c.unit, 0),
                                                    MsrRead(0x614, 0x00FF0000 | c.info, 0)}));
        }
        CPURelease();
    }
}

// --- Power limits ---

constexpr u32 WindowBits(u32 y, u32 z) {
    // Y takes five bits from bit 17 and Z the two above it. The window is 2^Y * (1 + Z/4) / 1024
    // seconds: Y 14 and Z 3 give 16384 * 1.75 / 1024 = 28.
    return ((z << 5) | y) << 17;
}

TEST_F(IntelLimitsExamplesTest, PowerLimitsReadBackRoundedUp) {
    struct Case {
        const char* name;
        u32 low, high;
        u32 pl2, pl1, window;
    };
    // The low half holds PL1 and the high half PL2, both in eighths of a watt and rounded up: 1001
    // / 8 is 125.125 and reads as 126, and 0x7FFF / 8 is 4095.875 and reads as 4096. A window of
    // 1/1024 s likewise reads as 1. The lock bit in the first row does not disturb reading.
    const Case cases[] = {
        {"1000 and 1001 eighths, 28 s", 1001 | WindowBits(14, 3), 0x80000000 | 1000, 125, 126, 28},
        {"Y 0 and Z 0 give 1 s", 1000, 1001, 126, 125, 1},
        {"the largest field", 0x7FFF, 0x7FFF, 4096, 4096, 1},
    };
    for (const Machine& m : {kSkyLake, kAlderLake, kArrowLake, kSkyLakeX}) {
        Boot(m);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " " + c.name);
            machine.SetMsr(0x610, c.low, c.high);
            machine.ClearAccesses();
            // Odd starting values show that each of the three results is really written, also the
            // window that comes back as 0.
            u32 pl2 = 0xDEAD, pl1 = 0xDEAD, window = 0xDEAD;
            GetPowerLimit(&pl2, &pl1, &window);
            EXPECT_EQ(pl2, c.pl2);
            EXPECT_EQ(pl1, c.pl1);
            // SkyLakeCPU_X gives no window: the request's result stays 0.
            const bool skyLakeX = std::string(m.name) == kSkyLakeX.name;
            EXPECT_EQ(window, skyLakeX ? 0u : c.window);
            // The scratch pair keeps the register, SkyLakeCPU_X only its power fields.
            EXPECT_EQ(CurrentModel()->m_msrLow, skyLakeX ? c.low & 0x7FFF : c.low);
            EXPECT_EQ(CurrentModel()->m_msrHigh, skyLakeX ? c.high & 0x7FFF : c.high);
            EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x610, c.low, c.high)}));
        }
        CPURelease();
    }
}

TEST_F(IntelLimitsExamplesTest, WindowSettersEncodeTheWindowAndKeepEveryOtherBit) {
    constexpr u32 LOW = 0xA5A5A5A5;  // window bits Y 18, Z 2 as found
    constexpr u32 HIGH = 0x5A5A5A5A; // unlocked
    // Drops the PL1 field (bits 14:0) and the window field (bits 23:17). Bits 15 and 16 lie
    // between them and must survive, so one wider mask would not do.
    constexpr u32 CLEARED_LOW = LOW & ~0x7FFFu & ~(0x7Fu << 17);
    struct Case {
        int window;
        u32 windowBits;
    };
    // A window that cannot be encoded goes to the next lower one that can. For 100 s, Y 16 and Z 2
    // give 96 while Z 3 would give 112; for 9 s, Y 13 and Z 0 give 8 while Z 1 would give 10. Zero
    // and negative windows leave the field alone.
    const Case cases[] = {
        {28, WindowBits(14, 3)},   {1, WindowBits(10, 0)},
        {100, WindowBits(16, 2)}, // written as 96 s
        {9, WindowBits(13, 0)},   // written as 8 s
        {0, LOW & (0x7Fu << 17)}, // kept as read
        {-5, LOW & (0x7Fu << 17)},
    };
    for (const Machine& m : {kSkyLake, kAlderLake, kArrowLake}) {
        Boot(m);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " window " + std::to_string(c.window));
            machine.SetMsr(0x610, LOW, HIGH);
            machine.ClearAccesses();
            // The order of the arguments is PL2, PL1, window. 150 W becomes 1200 eighths in the
            // high half and 125 W becomes 1000 in the low half, both in one write.
            SetPowerLimit(150, 125, c.window);
            EXPECT_EQ(machine.Accesses(),
                      (Accesses{MsrRead(0x610, LOW, HIGH),
                                MsrWrite(0x610, CLEARED_LOW | c.windowBits | 1000,
                                         (HIGH & ~0x7FFFu) | 1200)}));
        }
        CPURelease();
    }
}

TEST_F(IntelLimitsExamplesTest, MsrOnlySettersIgnoreTheWindow) {
    constexpr u32 LOW = 0xA5A5A5A5;
    constexpr u32 HIGH = 0x5A5A5A5A;
    // HaswellCPU_EP is not in this list because it also writes PCI registers after the MSR; it has
    // its own test below.
    for (const Machine& m : {kSandyBridge, kSandyBridgeEP, kIvyBridge, kHaswell, kSkyLakeX}) {
        SCOPED_TRACE(m.name);
        Boot(m);
        machine.SetMsr(0x610, LOW, HIGH);
        machine.ClearAccesses();
        SetPowerLimit(150, 125, 28);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrRead(0x610, LOW, HIGH),
                            MsrWrite(0x610, (LOW & ~0x7FFFu) | 1000, (HIGH & ~0x7FFFu) | 1200)}));
        CPURelease();
    }
}

TEST_F(IntelLimitsExamplesTest, HaswellEPCopiesTheNewHalvesToTheUncoreAfterTheMsr) {
    Boot(kHaswellEP);
    machine.SetMsr(0x610, 0x00DD8000, 0x00018000);
    machine.ClearAccesses();
    SetPowerLimit(150, 125, 28);
    // The low fifteen bits of both halves start as 0, so a plain OR gives the new value. The
    // window bits of the found value stay in it.
    const u32 low = 0x00DD8000 | 1000;
    const u32 high = 0x00018000 | 1200;
    // The order is part of the check: the MSR is written first, then the same low half goes to
    // offset 0xE8 and the high half to 0xEC.
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrRead(0x610, 0x00DD8000, 0x00018000), MsrWrite(0x610, low, high),
                        PciWrite(0xFF, 0x1E, 0, 0xE8, low), PciWrite(0xFF, 0x1E, 0, 0xEC, high)}));
}

TEST_F(IntelLimitsExamplesTest, ALockedPowerLimitIsOnlyRead) {
    for (const Machine& m : {kSandyBridge, kHaswellEP, kSkyLake, kSkyLakeX, kArrowLake}) {
        SCOPED_TRACE(m.name);
        Boot(m);
        // Bit 31 of the high half is the lock. With it set the setter stops after its read, and
        // HaswellCPU_EP does not write its PCI copies either.
        machine.SetMsr(0x610, 0x00DD8000, 0x80018000);
        machine.ClearAccesses();
        SetPowerLimit(150, 125, 28);
        EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x610, 0x00DD8000, 0x80018000)}));
        CPURelease();
    }
}

TEST_F(IntelLimitsExamplesTest, FourThousandNinetySixWattsFillTheFieldAndReadBackAsThat) {
    Boot(kSkyLake);
    machine.SetMsr(0x610, 0, 0);
    // In eighths these are 40000 and 32768, both above the 15-bit maximum of 32767, so both fields
    // are capped at 0x7FFF. Window 0 keeps the window bits, which are 0 here, and so the register
    // can be compared as a whole.
    SetPowerLimit(5000, 4096, 0);
    EXPECT_EQ(machine.Msr(0x610), (uint64_t{0x7FFF} << 32) | 0x7FFF);
    u32 pl2 = 0, pl1 = 0, window = 0;
    GetPowerLimit(&pl2, &pl1, &window);
    EXPECT_EQ(pl2, 4096u);
    EXPECT_EQ(pl1, 4096u);
}

// --- Current limits ---

TEST_F(IntelLimitsExamplesTest, MsrCurrentLimitInEighthsOfAnAmpere) {
    const Machine setters[] = {kSandyBridge, kSandyBridgeEP, kIvyBridge, kHaswell,
                               kHaswellEP,   kSkyLake,       kSkyLakeX};
    for (const Machine& m : setters) {
        SCOPED_TRACE(m.name);
        Boot(m);
        // Every low bit except the lock is set, so any bit lost outside the 13-bit field would
        // show. 200 A is written as 1600 eighths, and the high half goes back as it was read.
        machine.SetMsr(0x601, 0x7FFFFFFF, 0x12345678);
        machine.ClearAccesses();
        SetCurrentLimit(200);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrRead(0x601, 0x7FFFFFFF, 0x12345678),
                            MsrWrite(0x601, (0x7FFFFFFFu & ~0x1FFFu) | 1600, 0x12345678)}));
        // Locked (bit 31): only read.
        machine.SetMsr(0x601, 0x80000000, 0);
        machine.ClearAccesses();
        SetCurrentLimit(200);
        EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x601, 0x80000000, 0)}));
        CPURelease();
    }
}

TEST_F(IntelLimitsExamplesTest, MsrCurrentLimitReadsBackRoundedUp) {
    struct Case {
        u32 field, amps;
    };
    // Rounded up like the power limits: 1601 / 8 is 200.125 and reads as 201, while 0 stays 0.
    const Case cases[] = {{1600, 200}, {1601, 201}, {0, 0}};
    for (const Machine& m : {kSkyLake, kSkyLakeX}) {
        Boot(m);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " field " + std::to_string(c.field));
            machine.SetMsr(0x601, 0xFFFFE000 | c.field, 0);
            machine.ClearAccesses();
            u32 amps = 0xDEAD;
            GetCurrentLimit(&amps);
            EXPECT_EQ(amps, c.amps);
            EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x601, 0xFFFFE000 | c.field, 0)}));
            // The getter leaves only the masked field in the scratch pair, not the register as it
            // was read.
            EXPECT_EQ(CurrentModel()->m_msrLow, c.field);
        }
        CPURelease();
    }
    // The earlier classes have no current-limit getter: nothing is read.
    for (const Machine& m : {kSandyBridge, kSandyBridgeEP, kIvyBridge, kHaswell, kHaswellEP}) {
        SCOPED_TRACE(m.name);
        Boot(m);
        u32 amps = 0xDEAD;
        GetCurrentLimit(&amps);
        // The result is still overwritten: without a getter in the class the caller gets 0 and not
        // its own starting value.
        EXPECT_EQ(amps, 0u);
        EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
        CPURelease();
    }
}

TEST_F(IntelLimitsExamplesTest, MailboxCurrentLimitInQuarterAmperes) {
    for (const Machine& m : {kAlderLake, kArrowLake}) {
        SCOPED_TRACE(m.name);
        Boot(m);
        // Command 0x16 reads the word and 0x17 writes it. The setter has to read first because the
        // bits above the low twelve must go back unchanged; 200 A is 800 quarters.
        machine.SetMailboxReply(0x16, 0, 0xABCDE123);
        SetCurrentLimit(200);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, 0x80000016), MsrRead(0x150, 0xABCDE123, 0),
                            MsrWrite(0x150, 0xABCDE000 | 800, 0x80000017)}));
        machine.SetMailboxReply(0x16, 0, 0xFFFFF000 | 803);
        machine.ClearAccesses();
        u32 amps = 0xDEAD;
        GetCurrentLimit(&amps);
        // 803 / 4 is 200.75 and reads as 200, so the mailbox value rounds down while the MSR value
        // rounds up.
        EXPECT_EQ(amps, 200u);
        EXPECT_EQ(CurrentModel()->m_msrLow, 803u);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, 0x80000016), MsrRead(0x150, 0xFFFFF000 | 803, 0)}));
        CPURelease();
    }
}

// --- TVB clip ---

TEST_F(IntelLimitsExamplesTest, TvbClipIsBitTwoOfTheSwitchWord) {
    struct SetCase {
        int on;
        u32 found, written;
    };
    // A nonzero argument only sets bit 2 and is not stored itself: 7 turns 0x10 into 0x14, not
    // 0x17. Zero clears that bit alone, so 0xFFFFFFFF becomes 0xFFFFFFFB.
    const SetCase sets[] = {
        {1, 0xF0F0F0F3, 0xF0F0F0F7},
        {7, 0x00000010, 0x00000014},
        {0, 0xFFFFFFFF, 0xFFFFFFFB},
    };
    struct GetCase {
        u32 word, on;
    };
    // The getter returns 1 for a set bit, not the bit's own value 4, and ignores bit 4, which is
    // set in both words.
    const GetCase gets[] = {{0x14, 1}, {0x10, 0}};
    for (const Machine& m : {kAlderLake, kArrowLake}) {
        Boot(m);
        for (const SetCase& c : sets) {
            SCOPED_TRACE(std::string(m.name) + " set " + std::to_string(c.on));
            machine.SetMailboxReply(0x18, 0, c.found);
            machine.ClearAccesses();
            SetTVBFreqClip(c.on);
            EXPECT_EQ(machine.Accesses(),
                      (Accesses{MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, c.found, 0),
                                MsrWrite(0x150, c.written, 0x80000019)}));
        }
        for (const GetCase& c : gets) {
            SCOPED_TRACE(std::string(m.name) + " get " + std::to_string(c.word));
            machine.SetMailboxReply(0x18, 0, c.word);
            machine.ClearAccesses();
            u32 on = 0xDEAD;
            GetTVBFreqClip(&on);
            EXPECT_EQ(on, c.on);
            EXPECT_EQ(machine.Accesses(),
                      (Accesses{MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, c.word, 0)}));
        }
        CPURelease();
    }
}

// --- Arrow Lake mailbox write ---

class ArrowLakeMailboxExamplesTest : public IntelLimitsExamplesTest {
protected:
    // The values written with command 0x11, in order.
    std::vector<u32> WrittenValues() const {
        std::vector<u32> values;
        for (const auto& [command, data] : machine.MailboxRequests()) {
            // Compares the whole command word, so writes with a parameter other than 0 are left
            // out. The value is the twelve bits from bit 8.
            if (command == 0x80000011) {
                values.push_back((data >> 8) & 0xFFF);
            }
        }
        return values;
    }
};

TEST_F(ArrowLakeMailboxExamplesTest, ARaisedValueStepsDownWhileRefused) {
    ArrowLakeCPU& cpu = static_cast<ArrowLakeCPU&>(Boot(kArrowLake));
    cpu.m_maxTurboRatio = 0x39;
    // The value in force is 1200, with a zero low byte. It is the floor for the steps below, and
    // the zero byte is what lets the ratio 0x39 be filled in.
    machine.SetMailboxReply(0x10, 0, 1200 << 8);
    // Status 0x12 is the one that makes the setter try again; here every write gets it, so the
    // steps go on to the end.
    machine.SetMailboxReply(0x11, 0, 0, 0x12);
    SetMailBoxData(0x11, 0, 1300, 0);
    std::vector<u32> expected;
    // Steps of 5 from 1300 down to and including the 1200 found: 21 values, hence 84 accesses and
    // 20 sleeps. The value found is itself still tried, and after that the setter gives up.
    for (u32 v = 1300; v >= 1200; v -= 5) {
        expected.push_back(v);
    }
    EXPECT_EQ(WrittenValues(), expected);
    // Each attempt: request 0x10, reply, write 0x11, status.
    const Accesses all = machine.Accesses();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0], MsrWrite(0x150, 0, 0x80000010));
    EXPECT_EQ(all[1], MsrRead(0x150, 1200 << 8, 0));
    // A nonzero value goes in with bit 20 set, the value from bit 8 and the ratio in the low byte.
    EXPECT_EQ(all[2], MsrWrite(0x150, (1u << 20) | (1300u << 8) | 0x39, 0x80000011));
    EXPECT_EQ(all[3], MsrRead(0x150, 0, 0x12));
    EXPECT_EQ(all.size(), 4 * expected.size());
    // One 1 ms sleep between two attempts.
    EXPECT_EQ(os.CallsStartingWith("Sleep").size(), expected.size() - 1);
}

TEST_F(ArrowLakeMailboxExamplesTest, AnAcceptedOrNotRaisedValueIsWrittenOnce) {
    struct Case {
        const char* name;
        u32 command, value, found, status;
    };
    // A retry needs all of these at once: command 0x11, a nonzero value above the one found, and
    // status 0x12. Each row misses at least one of them.
    const Case cases[] = {
        {"raised, accepted", 0x11, 1300, 1200 << 8, 0},
        {"raised, other status", 0x11, 1300, 1200 << 8, 0x13},
        {"lowered, refused", 0x11, 1300, 1400 << 8, 0x12},
        {"value 0, refused", 0x11, 0, 1200 << 8, 0x12},
        {"command 0x13, refused", 0x13, 0x123, 0, 0x12},
    };
    ArrowLakeCPU& cpu = static_cast<ArrowLakeCPU&>(Boot(kArrowLake));
    cpu.m_maxTurboRatio = 0x39;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each write command is one above the command that reads the same word: 0x10 belongs to
        // 0x11 and 0x12 to 0x13.
        machine.SetMailboxReply(c.command - 1, 0, c.found);
        machine.SetMailboxReply(c.command, 0, 0, c.status);
        machine.ClearAccesses();
        os.ClearCalls();
        SetMailBoxData(c.command, 0, c.value, 0);
        // Two writes are one attempt: the request that reads the present word and the write of the
        // new one. A retry would make it four.
        EXPECT_EQ(machine.AccessesOf(sim::Op::WriteMsr).size(), 2u) << machine.Dump();
        EXPECT_TRUE(os.CallsStartingWith("Sleep").empty());
    }
    // Value 0: bits 20:8 cleared, no ratio byte supplied.
    machine.SetMailboxReply(0x10, 0, 0xFFFFFF00);
    machine.ClearAccesses();
    SetMailBoxData(0x11, 0, 0, 0);
    EXPECT_EQ(machine.AccessesOf(sim::Op::WriteMsr).back(),
              MsrWrite(0x150, 0xFFE00000 | 0x00, 0x80000011));
}

TEST_F(ArrowLakeMailboxExamplesTest, TheRatioByteIsSuppliedOnlyForParameterZeroAndNoByte) {
    struct Case {
        const char* name;
        u32 parameter, found, written;
    };
    // The ratio fills a gap and never replaces anything: a byte of 0x2A that was read stays, and
    // with parameter 1 the byte stays 0.
    const Case cases[] = {
        {"parameter 0, no byte", 0, 1200 << 8, (1u << 20) | (1300u << 8) | 0x39},
        {"parameter 1", 1, 1200 << 8, (1u << 20) | (1300u << 8)},
        {"a byte read", 0, (1200 << 8) | 0x2A, (1u << 20) | (1300u << 8) | 0x2A},
    };
    ArrowLakeCPU& cpu = static_cast<ArrowLakeCPU&>(Boot(kArrowLake));
    cpu.m_maxTurboRatio = 0x39;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.SetMailboxReply(0x10, c.parameter, c.found);
        machine.ClearAccesses();
        SetMailBoxData(0x11, c.parameter, 1300, 0);
        // The shift binds tighter than the OR, so the parameter lands in bits 15:8. Parameter 1
        // gives 0x80000110 for the read and 0x80000111 for the write.
        const u32 word = 0x80000000 | c.parameter << 8;
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, word | 0x10), MsrRead(0x150, c.found, 0),
                            MsrWrite(0x150, c.written, word | 0x11), MsrRead(0x150, 0, 0)}));
    }
}

// --- Hybrid-core topology ---

TEST_F(IntelLimitsExamplesTest, EightPCoresAndSixteenAtomsThroughTheExports) {
    SetProcessor(0xA700, 24, 32, 16);
    Boot(kAlderLake);
    u32 counts[6] = {};
    GetHmpCPUInfo(&counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &counts[5]);
    // The first pair comes from the table for the device id, and the rest is counted: 8 P-cores
    // with 16 threads and 16 atoms with 16 threads. Here both sources agree.
    EXPECT_EQ(std::vector<u32>(counts, counts + 6), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
    u8 map[64];
    GetCurrentCPUInfo(map);
    for (int i = 0; i < 64; ++i) {
        // One byte for each logical processor: 1 for a P-core thread and 0 for an atom. Entries 32
        // to 63 have no processor and are 0 too, so 0 alone does not prove an atom.
        EXPECT_EQ(map[i], i < 16 ? 1 : 0) << i;
    }
    // A new initialisation takes the same counts and the same map.
    CPURelease();
    Boot(kAlderLake);
    u32 again[6] = {};
    GetHmpCPUInfo(&again[0], &again[1], &again[2], &again[3], &again[4], &again[5]);
    EXPECT_EQ(std::vector<u32>(again, again + 6), std::vector<u32>(counts, counts + 6));
    u8 mapAgain[64];
    GetCurrentCPUInfo(mapAgain);
    EXPECT_EQ(std::vector<u8>(mapAgain, mapAgain + 64), std::vector<u8>(map, map + 64));
}

TEST_F(IntelLimitsExamplesTest, EveryDeviceIdRowGivesItsCounts) {
    struct Row {
        u32 deviceId, p, e;
    };
    const Row alder[] = {
        {0x4610, 2, 0}, {0x4623, 8, 6}, {0x4630, 4, 0}, {0x4633, 4, 0},  {0x4640, 6, 8},
        {0x4644, 6, 6}, {0x4648, 6, 4}, {0x464C, 6, 2}, {0x4650, 6, 0},  {0x4653, 6, 0},
        {0x4660, 8, 8}, {0x4663, 8, 8}, {0x4664, 8, 6}, {0x4668, 8, 4},  {0x466B, 8, 4},
        {0x466C, 8, 2}, {0x4670, 8, 0}, {0x4673, 8, 6}, {0xA700, 8, 16}, {0xA703, 8, 8},
        {0xA704, 6, 8}, {0xA705, 6, 4},
    };
    const Row arrow[] = {
        {0x7D02, 2, 10}, {0x7D05, 6, 8}, {0x7D1A, 8, 16},
        {0x7D1B, 8, 12}, {0x7D2A, 6, 8}, {0x7D35, 6, 4},
    };
    auto check = [&](const Machine& m, const Row& r) {
        // The id appears in decimal in a failure message: 0x4610 is shown as 17936.
        SCOPED_TRACE(std::string(m.name) + " device " + std::to_string(r.deviceId));
        // Counted: 3 P-cores with two threads each and 2 atoms.
        SetProcessor(r.deviceId, 5, 8, 6);
        // Restart rather than Boot, because the library is still running from the previous row and
        // the processor has changed.
        Restart(m);
        u32 c[6] = {};
        GetHmpCPUInfo(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
        // No row has the counted pair of 3 P-cores and 2 atoms, so the first two numbers can only
        // match if they came from the table.
        EXPECT_EQ(std::vector<u32>(c, c + 6), (std::vector<u32>{r.p, r.e, 3, 6, 2, 2}));
    };
    for (const Row& r : alder) {
        check(kAlderLake, r);
    }
    for (const Row& r : arrow) {
        check(kArrowLake, r);
    }
    // A device id of the other class's table is not in this one.
    SetProcessor(0x7D1A, 5, 8, 6);
    Restart(kAlderLake);
    u32 c[6] = {};
    GetHmpCPUInfo(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    // Without a row for the id the first pair falls back to the counted 3 and 2, and not to the 8
    // and 16 that the Arrow Lake table has for it.
    EXPECT_EQ(std::vector<u32>(c, c + 6), (std::vector<u32>{3, 2, 3, 6, 2, 2}));
}

} // namespace
