// Turbo-ratio tables of the Intel models through the exports: the register
// reads of each body, the table it fills, the maximum it returns (board
// byte, entry 0 or mailbox), and the turbo-ratio setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HaswellCPU.h"
#include "intel/HaswellCPU_EP.h"
#include "intel/IntelCodeNames.h"
#include "intel/SkyLakeCPU.h"
#include "intel/SkyLakeCPU_X.h"
#include "support/LibraryFixture.h"
#include "support/NamedModel.h"

using namespace testing_support;
using platform::WaitResult;
using sim::CmosRead;
using sim::Concat;
using sim::MsrRead;
using sim::MsrWrite;

namespace {

using Accesses = std::vector<sim::Access>;
using Table = std::array<u8, 32>;
namespace names = intel::codename;

using fake::kMutexName;

// Ratios 50, 49, ..., 43 in bytes 0 to 7.
constexpr u32 RATIOS_LOW = 0x2F303132;
// Byte 4 of the register is the lowest byte of this half: 0x2E is 46, and the top byte 0x2B is 43,
// the ratio that the tail of a table repeats.
constexpr u32 RATIOS_HIGH = 0x2B2C2D2E;
// The same eight ratios in byte order, so kRatios[i] is byte i of the pair above. The expected
// tables are built from this array and the register values from the constants, so they have to
// change together.
const std::array<u8, 8> kRatios{50, 49, 48, 47, 46, 45, 44, 43};

// Group counts 1..8, 4..32 and 2..16.
constexpr u32 ONES_LOW = 0x04030201, ONES_HIGH = 0x08070605;
// Counts are running totals, not group sizes: bytes 0x04, 0x08, ..., 0x20 mean that group k ends
// before entry 4 * (k + 1). The last one, 32, reaches the end of the table.
constexpr u32 FOURS_LOW = 0x100C0804, FOURS_HIGH = 0x201C1814;
constexpr u32 TWOS_LOW = 0x08060402, TWOS_HIGH = 0x100E0C0A;

// MSR 0x1A0 with EIST on and turbo disable (bit 38) set, so that the frame
// of the setters shows both the bit they change and the bits they keep.
constexpr u32 MISC_LOW = 0x00010089, MISC_HIGH = 0x00000040;

// Every entry the request may write, from the caller's buffer filled with
// 0xEE first.
Table Filled(u8 value) {
    Table t;
    t.fill(value);
    return t;
}

// Entries 0 to 7 take one ratio each and entries 8 to 31 repeat the last one, 43.
Table FlatTable() {
    Table t = Filled(kRatios[7]);
    for (int i = 0; i < 8; ++i) {
        t[i] = kRatios[i];
    }
    return t;
}

// Entry i belongs to group i / size, and entries past the eighth group keep the eighth ratio. With
// size 2, entry 5 is in group 2 and gets 48, while entries 16 to 31 get 43. With size 4, entry 31
// is in group 7, so there is no tail beyond the groups.
Table GroupsOf(int size) {
    Table t{};
    for (int i = 0; i < 32; ++i) {
        t[i] = kRatios[i / size < 8 ? i / size : 7];
    }
    return t;
}

// One mailbox exchange on MSR 0x150: the request carries bit 31 and the command in the high half
// and 0 as its data, and the answer is read back from the same register with the data in the low
// half and the status in the high half.
Accesses MailboxRead(u32 command, u32 data, u32 status = 0) {
    return {MsrWrite(0x150, 0, 0x80000000 | command), MsrRead(0x150, data, status)};
}

class IntelTurboRatiosTest : public LibraryFixture {
protected:
    // Cores are in the upper 16 bits and threads in the lower 16, so tests that set no count of
    // their own run with 6 cores and 12 threads. It has to be in place before Install, because the
    // model's constructor reads it.
    void SetUp() override { machine.SetMsr(0x35, (6u << 16) | 12u, 0); }

    // Places a model of class Model with the given code name as the
    // library's model object; the mailbox mutex exists when asked for.
    template <class Model>
    NamedModel<Model>& Install(const wchar_t* codeName = L"", bool mutexExists = false) {
        if (mutexExists) {
            os.CreateMutex(kMutexName);
        }
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function returns a reference.
        EXPECT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        auto* model = new NamedModel<Model>(machine.Table(), codeName);
        InstallModel(model);
        // Initialization and the constructor make register accesses of their own. Dropping them
        // lets the tests compare the whole access list with the request alone.
        machine.ClearAccesses();
        return *model;
    }

    // Gives two threads per core; for 10 cores the register holds 10 << 16 | 20. Call it before
    // Install: a model that already exists keeps the count it read when it was built.
    void SetCores(u32 cores) { machine.SetMsr(0x35, cores << 16 | cores * 2, 0); }

    // The export's table and maximum, from a buffer of 0xEE.
    Table TurboTable(u32* max) {
        // An entry that the export failed to write would still hold 0xEE, which is none of the
        // expected values.
        Table t = Filled(0xEE);
        GetCPUTurboRatio(max, t.data());
        return t;
    }
};

// --- Flat or grouped: SkyLakeCPU by core count, the hybrid models by P-core count ---

struct BoardCase {
    const char* what;
    // 0 stands for no board byte, and the maximum then comes from entry 0 of the table. Any other
    // value, 0xFF included, is itself the maximum.
    u8 board;
    bool flat; // otherwise grouped from counts 2..16
    u32 expectedMax;
};

const BoardCase kClientCases[] = {
    {"flat, no board byte: entry 0", 0x00, true, 50},
    {"flat, board byte", 0x2A, true, 0x2A},
    {"flat, board byte 0xFF is a ratio here", 0xFF, true, 0xFF},
    {"grouped, no board byte: entry 0", 0x00, false, 50},
    {"grouped, board byte", 0x2A, false, 0x2A},
    {"grouped, board byte 0xFF", 0xFF, false, 0xFF},
};

class ClientTurboTest : public IntelTurboRatiosTest {
protected:
    // Each case on a freshly installed model; `configure` sets the count
    // that chooses between the flat and the grouped form.
    template <class Model> void Run(void (*configure)(CPU&, sim::SimMachine&, bool flat)) {
        for (const BoardCase& c : kClientCases) {
            SCOPED_TRACE(c.what);
            // The model has to be installed first: configure overwrites counts in the model
            // object, and each case gets a new one.
            configure(Install<Model>(), machine, c.flat);
            machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
            machine.SetMsr(0x1AE, TWOS_LOW, TWOS_HIGH);
            machine.SetCmos(0xC6, c.board);
            machine.ClearAccesses();
            // A value no case expects, so a maximum that is never written shows up.
            u32 max = 0xDEAD;
            const Table t = TurboTable(&max);
            EXPECT_EQ(max, c.expectedMax);
            Accesses expected{MsrRead(0x1AD, RATIOS_LOW, RATIOS_HIGH)};
            // Only the grouped form needs the counts. The comparison is ordered, so this read must
            // fall between the ratios and the board byte.
            if (!c.flat) {
                expected.push_back(MsrRead(0x1AE, TWOS_LOW, TWOS_HIGH));
            }
            expected.push_back(CmosRead(0xC6, c.board));
            EXPECT_EQ(machine.Accesses(), expected);
            EXPECT_EQ(t, c.flat ? FlatTable() : GroupsOf(2));
            // The scratch pair keeps the ratios, not the counts.
            EXPECT_EQ(CurrentModel()->m_msrLow, RATIOS_LOW);
            EXPECT_EQ(CurrentModel()->m_msrHigh, RATIOS_HIGH);
            CPURelease();
        }
    }

    // The P-core count of the device id decides, not the core count.
    static void ByPerformanceCores(CPU& cpu, sim::SimMachine&, bool flat) {
        // 8 and 9 are the two sides of the limit. The core count is set to the opposite side, 16
        // for flat and 6 for grouped, so a model that decided by core count would fail both ways.
        cpu.m_performanceCoresByDeviceId = flat ? 8 : 9;
        cpu.m_coreCountCopy = flat ? 16 : 6;
    }
};

TEST_F(ClientTurboTest, SkyLakeTableIsFlatUpToEightCoresAndGroupedAbove) {
    Run<SkyLakeCPU>([](CPU& cpu, sim::SimMachine&, bool flat) {
        // The core count that the constructor read from MSR 0x35.
        cpu.m_coreCountCopy = flat ? 8 : 10;
        // Crossed the other way round: the P-core count lies on the wrong side of the limit, so
        // only the core count can give the expected form.
        cpu.m_performanceCoresByDeviceId = flat ? 9 : 8;
    });
}

TEST_F(ClientTurboTest, AlderLakeFlatOrGroupedByPerformanceCores) {
    Run<AlderLakeCPU>(ByPerformanceCores);
}

TEST_F(ClientTurboTest, ArrowLakeFlatOrGroupedByPerformanceCores) {
    Run<ArrowLakeCPU>(ByPerformanceCores);
}

TEST_F(IntelTurboRatiosTest, SkyLakeWithTenCoresAndCountsOneToEightEndsInTheTail) {
    // More than eight cores selects the grouped form.
    SetCores(10);
    Install<SkyLakeCPU>(names::kCometLake);
    machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
    machine.SetMsr(0x1AE, ONES_LOW, ONES_HIGH);
    u32 max = 0;
    // With counts 1 to 8 each group holds one entry, and entries 8 to 31 fall in the tail with 43.
    // The grouped result therefore equals the flat table.
    EXPECT_EQ(TurboTable(&max), FlatTable());
    EXPECT_EQ(max, 50u);
    // The table can't tell the two forms apart here, so this confirms that the model did see more
    // than eight cores.
    EXPECT_EQ(CurrentModel()->m_coreCountCopy, 10u);
}

TEST_F(IntelTurboRatiosTest, APerformanceCoreCountWithItsTopBitSetIsTakenAsNegative) {
    auto& cpu = Install<AlderLakeCPU>();
    // As an unsigned number this is far above 8 and would select the grouped form; as a signed one
    // it is below 8, so the flat form is expected.
    cpu.m_performanceCoresByDeviceId = 0x80000009;
    machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
    u32 max = 0;
    EXPECT_EQ(TurboTable(&max), FlatTable());
    // The single read is MSR 0x1AD. A grouped table would also have read the counts from 0x1AE.
    EXPECT_EQ(machine.AccessesOf(sim::Op::ReadMsr).size(), 1u);
}

TEST_F(IntelTurboRatiosTest, AFirstGroupCountOfZeroLeavesEntryZeroForTheMaximum) {
    auto& cpu = Install<AlderLakeCPU>();
    // Above eight P-cores, so that the counts are used at all.
    cpu.m_performanceCoresByDeviceId = 12;
    machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
    machine.SetMsr(0x1AE, 0x08060400, 0x100E0C0A); // counts 0, 4, 6, ...
    u32 max = 0xDEAD;
    Table t{};
    GetCPUTurboRatio(&max, t.data());
    // Group 1 would begin at entry 0 and writes nothing.
    EXPECT_EQ(t[0], 0);
    // Group 2 runs from count 4 up to count 6, so entry 4 is the first one written and gets the
    // third ratio, 48.
    EXPECT_EQ(t[4], kRatios[2]);
    // Without a board byte the maximum is entry 0, which no group reached. The 0 replaces 0xDEAD,
    // so it was really handed out.
    EXPECT_EQ(max, 0u);
}

// --- Board or mailbox maximum: SkyLakeCPU_X and HaswellCPU_EP ---

struct MaxCase {
    const char* what;
    // Unlike in the client cases, 0xFF counts as absent here just as 0 does, and both lead to the
    // mailbox.
    u8 board;
    bool mailbox;
    u32 expectedMax;
};

const MaxCase kMaxCases[] = {
    {"board byte", 0x2A, false, 0x2A},
    {"no board byte", 0x00, true, 0x2C},
    {"board byte 0xFF", 0xFF, true, 0x2C},
};

// Mailbox command 0x02 answers a data word whose low byte is 0x2C.
constexpr u32 MAILBOX_MAX_DATA = 0x1234562C;

TEST_F(IntelTurboRatiosTest, SkyLakeXIsGroupedWhateverTheCoreCount) {
    for (const MaxCase& c : kMaxCases) {
        SCOPED_TRACE(c.what);
        // Four cores would give a flat table in SkyLakeCPU, so a grouped result shows that this
        // class doesn't look at the count.
        SetCores(4);
        Install<SkyLakeCPU_X>(names::kSkyLakeX);
        machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
        machine.SetMsr(0x1AE, FOURS_LOW, FOURS_HIGH);
        machine.SetCmos(0xC6, c.board);
        machine.SetMailboxReply(0x02, 0, MAILBOX_MAX_DATA);
        u32 max = 0;
        EXPECT_EQ(TurboTable(&max), GroupsOf(4));
        EXPECT_EQ(max, c.expectedMax);
        Accesses expected{MsrRead(0x1AD, RATIOS_LOW, RATIOS_HIGH),
                          MsrRead(0x1AE, FOURS_LOW, FOURS_HIGH), CmosRead(0xC6, c.board)};
        // The mailbox is asked last, and only after the board byte has turned out to be unusable.
        if (c.mailbox) {
            expected = Concat({expected, MailboxRead(0x02, MAILBOX_MAX_DATA)});
        }
        EXPECT_EQ(machine.Accesses(), expected);
        CPURelease();
    }
}

TEST_F(IntelTurboRatiosTest, HaswellEPTakesTwentyEntriesFromThreeRegisters) {
    for (const MaxCase& c : kMaxCases) {
        SCOPED_TRACE(c.what);
        Install<HaswellCPU_EP>(names::kHaswellE);
        machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
        // For this class MSR 0x1AE holds eight more ratios, not group counts.
        machine.SetMsr(0x1AE, 0x26272829, 0x22232425); // 41 .. 34
        machine.SetMsr(0x1AF, 0x1E1F2021, 0x99999999); // 33 .. 30, high half unused
        machine.SetCmos(0xC6, c.board);
        machine.SetMailboxReply(0x02, 0, MAILBOX_MAX_DATA);
        u32 max = 0;
        const Table t = TurboTable(&max);
        // Entry 19 is the last one read from a register, and entries 20 to 31 repeat its value,
        // 30.
        Table expectedTable = Filled(30);
        for (int i = 0; i < 20; ++i) {
            // From entry 8 on the ratios continue downwards: 49 - 8 is 41, the low byte of MSR
            // 0x1AE, and 49 - 19 is 30, the top byte of the low half of 0x1AF.
            expectedTable[i] = static_cast<u8>(i < 8 ? kRatios[i] : 49 - i);
        }
        EXPECT_EQ(t, expectedTable);
        EXPECT_EQ(max, c.expectedMax);
        Accesses expected{MsrRead(0x1AD, RATIOS_LOW, RATIOS_HIGH),
                          MsrRead(0x1AE, 0x26272829, 0x22232425),
                          MsrRead(0x1AF, 0x1E1F2021, 0x99999999), CmosRead(0xC6, c.board)};
        if (c.mailbox) {
            expected = Concat({expected, MailboxRead(0x02, MAILBOX_MAX_DATA)});
        }
        EXPECT_EQ(machine.Accesses(), expected);
        CPURelease();
    }
}

TEST_F(IntelTurboRatiosTest, HaswellTakesEightEntriesAndTheMailboxMaximum) {
    // An earlier request of another model filled the whole table.
    machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
    // The six cores from SetUp give the flat form, which writes all 32 entries, so leftovers would
    // be visible in the second request.
    Install<SkyLakeCPU>(names::kSkyLake);
    u32 earlier = 0;
    ASSERT_EQ(TurboTable(&earlier), FlatTable());
    CPURelease();

    Install<HaswellCPU>(names::kHaswell);
    // Both CMOS bytes differ from the mailbox answer 0x2C, so a maximum taken from either of them
    // would be noticed.
    machine.SetCmos(0xC6, 0x2A);
    machine.SetCmos(0xE0, 0x2B);
    machine.SetMailboxReply(0x02, 0, MAILBOX_MAX_DATA);
    u32 max = 0;
    const Table t = TurboTable(&max);
    EXPECT_EQ(max, 0x2Cu);
    // Entries 8 to 31 are not the model's: 0, not what the earlier request
    // left there.
    Table expectedTable{};
    std::copy(kRatios.begin(), kRatios.end(), expectedTable.begin());
    EXPECT_EQ(t, expectedTable);
    // No board byte is read.
    EXPECT_EQ(machine.Accesses(), Concat({{MsrRead(0x1AD, RATIOS_LOW, RATIOS_HIGH)},
                                          MailboxRead(0x02, MAILBOX_MAX_DATA)}));
}

// A skipped mailbox sequence gives no maximum: 0, not the low half of the
// ratio register read before it. The table is still filled.
TEST_F(IntelTurboRatiosTest, ASkippedMailboxMaximumIsZero) {
    // Every wait scripted here times out, so the mutex is not obtained and no request may reach
    // the mailbox.
    const std::vector<WaitResult> skipped{WaitResult::Timeout, WaitResult::Timeout};
    // The model argument is unused, but evaluating it installs the model before the body runs, and
    // the body releases it again. CMOS 0xC6 is left unset, so the two classes that prefer a board
    // byte also turn to the mailbox.
    auto run = [&](CPU&, const char* what) {
        SCOPED_TRACE(what);
        machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
        machine.SetMsr(0x1AE, ONES_LOW, ONES_HIGH);
        machine.SetMsr(0x1AF, 0x1E1F2021, 0);
        machine.SetMailboxReply(0x02, 0, MAILBOX_MAX_DATA);
        os.ScriptWaits(skipped);
        u32 max = 0xDEAD;
        const Table t = TurboTable(&max);
        EXPECT_EQ(max, 0u);
        // Entry 0 is 50 in the table form of each of the three classes, so one check serves them
        // all.
        EXPECT_EQ(t[0], kRatios[0]);
        EXPECT_TRUE(machine.MailboxRequests().empty());
        CPURelease();
    };
    run(Install<HaswellCPU>(names::kHaswell, true), "HaswellCPU");
    run(Install<HaswellCPU_EP>(names::kHaswellE, true), "HaswellCPU_EP");
    run(Install<SkyLakeCPU_X>(names::kSkyLakeX, true), "SkyLakeCPU_X");
}

// --- Atom-core table of the hybrid models ---

TEST_F(IntelTurboRatiosTest, AtomTableIsAlwaysGroupedAndHasNoMaximum) {
    for (bool arrow : {false, true}) {
        SCOPED_TRACE(arrow ? "ArrowLakeCPU" : "AlderLakeCPU");
        // The two installs return unrelated reference types, so both are cast to the common base
        // for the conditional expression.
        CPU& cpu = arrow ? static_cast<CPU&>(Install<ArrowLakeCPU>())
                         : static_cast<CPU&>(Install<AlderLakeCPU>());
        // One P-core would make the P-core table flat; the atom table has to stay grouped.
        cpu.m_performanceCoresByDeviceId = 1;
        machine.SetMsr(0x650, RATIOS_LOW, RATIOS_HIGH);
        machine.SetMsr(0x651, TWOS_LOW, TWOS_HIGH);
        // A usable board byte is offered, yet the expected accesses contain no CMOS read, as this
        // table has no maximum to look up.
        machine.SetCmos(0xC6, 0x2A);
        Table t = Filled(0xEE);
        GetAtomTurboRatio(t.data());
        EXPECT_EQ(t, GroupsOf(2));
        EXPECT_EQ(machine.Accesses(), (Accesses{MsrRead(0x650, RATIOS_LOW, RATIOS_HIGH),
                                                MsrRead(0x651, TWOS_LOW, TWOS_HIGH)}));
        EXPECT_EQ(cpu.m_msrLow, RATIOS_LOW);
        EXPECT_EQ(cpu.m_msrHigh, RATIOS_HIGH);
        CPURelease();
    }
}

// --- Setters ---

// The EIST frame around a setter's register writes.
Accesses EistOff() {
    // Only bit 16 changes: the low half goes from 0x00010089 to 0x00000089, and the high half with
    // the turbo disable bit is written back as it was read.
    return {MsrRead(0x1A0, MISC_LOW, MISC_HIGH), MsrWrite(0x1A0, MISC_LOW & ~0x10000u, MISC_HIGH)};
}
Accesses EistOn() {
    // The register is read again, now with bit 16 clear, and the write restores the value it had
    // before the setter.
    return {MsrRead(0x1A0, MISC_LOW & ~0x10000u, MISC_HIGH), MsrWrite(0x1A0, MISC_LOW, MISC_HIGH)};
}

// The 64-bit register value with byte `index` replaced, or unchanged.
std::pair<u32, u32> WithByte(u32 low, u32 high, int index, u8 value) {
    // For index 7 and value 0x3C the high half 0x2B2C2D2E becomes 0x3C2C2D2E and the low half
    // stays. The range check also keeps the shift below 64 bits; a negative or larger shift count
    // would be undefined.
    uint64_t v = uint64_t{high} << 32 | low;
    if (index >= 0 && index < 8) {
        v = (v & ~(uint64_t{0xFF} << (8 * index))) | uint64_t{value} << (8 * index);
    }
    return {static_cast<u32>(v), static_cast<u32>(v >> 32)};
}

// 0 and 7 are the ends of the first register, 8, 9 and 15 lie in the second, and 16, 31, -1 and 32
// are outside both.
const int kIndices[] = {0, 7, 8, 9, 15, 16, 31, -1, 32};

TEST_F(IntelTurboRatiosTest, HaswellEPSetsEntriesOneToSixteenAcrossTwoRegisters) {
    for (u32 cores : {12u, 8u}) {
        for (int index : kIndices) {
            SCOPED_TRACE(testing::Message() << cores << " cores, index " << index);
            SetCores(cores);
            Install<HaswellCPU_EP>(names::kHaswellE);
            machine.SetMsr(0x1A0, MISC_LOW, MISC_HIGH);
            machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
            machine.SetMsr(0x1AE, 0x26272829, 0x22232425);
            SetCPUTurboRatio(index, 0x3C);
            const auto first = WithByte(RATIOS_LOW, RATIOS_HIGH, index, 0x3C);
            // The first register is read and written for every index. An index outside 0 to 7
            // writes the same value back.
            Accesses expected = Concat({EistOff(),
                                        {MsrRead(0x1AD, RATIOS_LOW, RATIOS_HIGH),
                                         MsrWrite(0x1AD, first.first, first.second)}});
            // With eight cores or fewer the second register is not touched at all. Above that,
            // index - 8 picks its byte: index 9 replaces byte 1, turning 0x26272829 into
            // 0x26273C29, while index 0 becomes -8 and changes nothing.
            if (cores > 8) {
                const auto second = WithByte(0x26272829, 0x22232425, index - 8, 0x3C);
                expected.push_back(MsrRead(0x1AE, 0x26272829, 0x22232425));
                expected.push_back(MsrWrite(0x1AE, second.first, second.second));
            }
            expected = Concat({expected, EistOn()});
            EXPECT_EQ(machine.Accesses(), expected);
            CPURelease();
        }
    }
}

TEST_F(IntelTurboRatiosTest, AtomSettersRewriteTheGroupWordsAndOneRatioByte) {
    struct Case {
        const char* what;
        bool arrow;
        // The code name matters as well as the class: AlderLakeCPU writes groups of one for Alder
        // Lake but groups of four for the two Raptor Lake names.
        const wchar_t* codeName;
        u32 groupsLow, groupsHigh;
    };
    const Case cases[] = {
        {"Alder Lake: groups of one", false, names::kAlderLake, ONES_LOW, ONES_HIGH},
        {"Raptor Lake: groups of four", false, names::kRaptorLake, FOURS_LOW, FOURS_HIGH},
        {"Raptor Lake Refresh: groups of four", false, names::kRaptorLakeRefresh, FOURS_LOW,
         FOURS_HIGH},
        {"Arrow Lake: groups of four", true, names::kArrowLake, FOURS_LOW, FOURS_HIGH},
        {"Meteor Lake: groups of four", true, names::kMeteorLake, FOURS_LOW, FOURS_HIGH},
    };
    for (const Case& c : cases) {
        for (int index : kIndices) {
            SCOPED_TRACE(testing::Message() << c.what << ", index " << index);
            if (c.arrow) {
                Install<ArrowLakeCPU>(c.codeName);
            } else {
                Install<AlderLakeCPU>(c.codeName);
            }
            machine.SetMsr(0x1A0, MISC_LOW, MISC_HIGH);
            machine.SetMsr(0x650, RATIOS_LOW, RATIOS_HIGH);
            // Filler that must vanish entirely: the group words are written without being read
            // first.
            machine.SetMsr(0x651, 0xAAAAAAAA, 0xBBBBBBBB);
            SetCPUAtomTurboRatio(index, 0x3C);
            const auto ratios = WithByte(RATIOS_LOW, RATIOS_HIGH, index, 0x3C);
            // The group words go out before the ratio, and both writes lie between the two EIST
            // steps. They happen even for an index outside 0 to 7, which leaves the ratios
            // unchanged.
            EXPECT_EQ(machine.Accesses(), Concat({EistOff(),
                                                  {MsrWrite(0x651, c.groupsLow, c.groupsHigh),
                                                   MsrRead(0x650, RATIOS_LOW, RATIOS_HIGH),
                                                   MsrWrite(0x650, ratios.first, ratios.second)},
                                                  EistOn()}));
            CPURelease();
        }
    }
}

TEST_F(IntelTurboRatiosTest, RaptorLakeAtomTableAfterASetIsGroupsOfFour) {
    Install<AlderLakeCPU>(names::kRaptorLake);
    machine.SetMsr(0x650, RATIOS_LOW, RATIOS_HIGH);
    machine.SetMsr(0x651, TWOS_LOW, TWOS_HIGH);
    // Index 40 names no ratio byte, so the ratios stay as they are, but the group words are still
    // rewritten. The table read afterwards is therefore in groups of four, not in the groups of
    // two set above.
    SetCPUAtomTurboRatio(40, 0x3C);
    Table t = Filled(0xEE);
    GetAtomTurboRatio(t.data());
    EXPECT_EQ(t, GroupsOf(4));
}

} // namespace
