// The overclocking mailbox: the lock rule on the mailbox mutex, the request
// encodings of the six mailbox operations, and what a skipped sequence leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/LibraryFixture.h"
#include "support/ProcessState.h"

using namespace testing_support;
using platform::WaitResult;
using sim::MsrRead;
using sim::MsrWrite;

namespace {

using Accesses = std::vector<sim::Access>;
using fake::kMutexName;

// A machine, an OS layer and a model object of their own, for one row of a
// table of cases.
struct Rig {
    // The mutex has to exist before the model is built, because the model opens it in its
    // constructor. One created later would exercise the late open before a sequence instead.
    explicit Rig(bool mutexExists) {
        if (mutexExists) {
            os.CreateMutex(kMutexName);
        }
        cpu = std::make_unique<BaseModel>(machine.Table());
    }
    // Members are destroyed in reverse order, so the model goes first, while the OS layer and the
    // machine whose table it was given still exist.
    fake::FakeOs os;
    sim::SimMachine machine;
    std::unique_ptr<BaseModel> cpu;
};

// One row of the lock rule. `waits` is what the fake OS answers, in order; the fields after it are
// what the model must have done by the end of one request.
struct LockCase {
    const char* what;
    bool mutexExists;
    std::vector<WaitResult> waits;
    // The timeout passed to each wait, in milliseconds. Its length is also the number of waits
    // made.
    std::vector<uint32_t> timeouts;
    int releases;
    // Time on the fake clock. A wait that times out advances it by its full timeout, any other
    // result by nothing: two timeouts give 5 + 2995 = 3000, an abandoned wait followed by a
    // timeout gives 0 + 3000.
    uint64_t waitedMs;
    bool runs;
};

// The rule behind the rows: wait 5 ms first. After a timeout, wait once more for the rest of the
// 3000 ms, 3000 - 5 = 2995. An abandoned wait does hand over ownership, so the mutex is released
// and the second wait gets the full 3000. A failed wait ends the attempt at once, and there is no
// third wait. `releases` counts the abandoned waits plus the release that follows a sequence that
// ran.
const LockCase kLockCases[] = {
    {"absent", false, {}, {}, 0, 0, true},
    {"obtained at once", true, {WaitResult::Signaled}, {5}, 1, 0, true},
    {"after a timeout", true, {WaitResult::Timeout, WaitResult::Signaled}, {5, 2995}, 1, 5, true},
    {"after an abandoned wait",
     true,
     {WaitResult::Abandoned, WaitResult::Signaled},
     {5, 3000},
     2,
     0,
     true},
    {"two timeouts", true, {WaitResult::Timeout, WaitResult::Timeout}, {5, 2995}, 0, 3000, false},
    {"abandoned twice",
     true,
     {WaitResult::Abandoned, WaitResult::Abandoned},
     {5, 3000},
     2,
     0,
     false},
    {"abandoned, then a timeout",
     true,
     {WaitResult::Abandoned, WaitResult::Timeout},
     {5, 3000},
     1,
     3000,
     false},
    {"a timeout, then abandoned",
     true,
     {WaitResult::Timeout, WaitResult::Abandoned},
     {5, 2995},
     1,
     5,
     false},
    {"failed", true, {WaitResult::Failed}, {5}, 0, 0, false},
    {"a timeout, then failed",
     true,
     {WaitResult::Timeout, WaitResult::Failed},
     {5, 2995},
     0,
     5,
     false},
};

// Drives each row through one offset read. The out parameter starts at 0xDEAD, so a skipped
// sequence shows up both as an untouched value and as an empty access list.
TEST(OcMailboxLockTest, EveryOutcomeOfTheLockRule) {
    for (const LockCase& c : kLockCases) {
        Rig rig(c.mutexExists);
        rig.os.ScriptWaits(c.waits);
        // The offset sits in bits 31:21 of the reply, so 0xFC012345 >> 21 gives the 0x7E0 expected
        // below.
        rig.machine.SetMailboxReply(0x10, 2, 0xFC012345);
        u32 offset = 0xDEAD;
        rig.cpu->GetMailBoxOffsetData(2, &offset);
        EXPECT_EQ(rig.os.WaitTimeouts(), c.timeouts) << c.what;
        EXPECT_EQ(rig.os.MutexReleases(), c.releases) << c.what;
        EXPECT_EQ(rig.os.VirtualTimeMs(), c.waitedMs) << c.what;
        if (c.runs) {
            EXPECT_EQ(offset, 0x7E0u) << c.what;
            // The request is the high half of MSR 0x150: bit 31 set, the parameter 2 in bits 15:8
            // and the command 0x10 in bits 7:0, which makes 0x80000210.
            EXPECT_EQ(rig.machine.Accesses(),
                      (Accesses{MsrWrite(0x150, 0, 0x80000210), MsrRead(0x150, 0xFC012345, 0)}))
                << c.what;
        } else {
            EXPECT_EQ(offset, 0xDEADu) << c.what;
            EXPECT_TRUE(rig.machine.Accesses().empty()) << c.what;
        }
    }
}

// Compares one log holding both OS calls and register accesses, which is what fixes their relative
// order. The first ReleaseMutex gives back the abandoned mutex before any access; the second must
// come after the last of the three accesses.
TEST(OcMailboxLockTest, ReleaseFollowsTheSequenceAndNeverPrecedesIt) {
    Rig rig(true);
    rig.os.ScriptWaits({WaitResult::Abandoned, WaitResult::Signaled});
    // Writes a line into the OS call log at each register access. An offset write makes three: the
    // read request, the reading of its reply and the write request.
    rig.machine.SetHook([&](const sim::Access&) { rig.os.Log("access"); });
    rig.cpu->SetMailBoxOffsetData(0, 0x7E0);
    EXPECT_EQ(
        rig.os.CallsStartingWith(""),
        (std::vector<std::string>{fake::kMutexOpenCall, "Wait(5)", "ReleaseMutex", "Wait(3000)",
                                  "access", "access", "access", "ReleaseMutex"}));
}

// A mutex that exists but could not be opened belongs to a program whose
// mailbox traffic we cannot keep apart from ours: nothing runs, nothing waits.
TEST(OcMailboxLockTest, RefusedOpenSkipsEverySequence) {
    fake::FakeOs os;
    os.CreateMutex(kMutexName);
    // With the refusal set before the model is built, the open at construction already fails and
    // leaves the handle null.
    os.SetMutexOpenRefused(true);
    sim::SimMachine machine;
    BaseModel cpu(machine.Table());
    EXPECT_EQ(cpu.m_ocMailboxMutex, nullptr);
    // 0x2A is 42, so a ratio of 42 would mean that the request had reached the mailbox in spite of
    // the refusal.
    machine.SetMailboxReply(0x1C, 0, 0x2A);
    EXPECT_NE(cpu.GetCPUPerCoreRatio(), 42.0f);
    u32 data = 0;
    cpu.GetMailBoxData(0x10, 0, &data, 1);
    cpu.SetMailBoxOffsetData(0, 0x7E0);
    cpu.SetMailBoxData(0x11, 0, 0x4B0, 0);
    EXPECT_TRUE(machine.Accesses().empty());
    EXPECT_TRUE(os.WaitTimeouts().empty());
    EXPECT_EQ(os.MutexReleases(), 0);
    EXPECT_EQ(os.VirtualTimeMs(), 0u);
}

// The helper takes the lock, calls the function and releases, and returns whether the function was
// called. A skipped run never owned the mutex, so the release count stays at 1.
TEST(OcMailboxLockTest, HelperRunsOneSequencePerLockAndReportsWhetherItRan) {
    Rig rig(true);
    // The first run uses up the one Signaled; the second needs both timeouts, which gives the
    // waits 5, then 5 and 2995.
    rig.os.ScriptWaits({WaitResult::Signaled, WaitResult::Timeout, WaitResult::Timeout});
    int runs = 0;
    EXPECT_TRUE(rig.cpu->RunOcMailboxSequence([&] { ++runs; }));
    EXPECT_EQ(rig.os.MutexReleases(), 1);
    EXPECT_FALSE(rig.cpu->RunOcMailboxSequence([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(rig.os.MutexReleases(), 1);
    EXPECT_EQ(rig.os.WaitTimeouts(), (std::vector<uint32_t>{5, 5, 2995}));
}

// An absent mutex is no reason to skip: all operations run, with no wait at all.
TEST(OcMailboxLockTest, AllSixOperationsRunUnlockedWithoutAMutex) {
    Rig rig(false);
    u32 out = 0;
    rig.cpu->GetRingsetMutilper();
    rig.cpu->GetMailBoxData(0x10, 0, &out, 0);
    rig.cpu->GetMailBoxOffsetData(0, &out);
    rig.cpu->SetMailBoxData(0x11, 0, 1, 0);
    rig.cpu->SetMailBoxOffsetData(0, 1);
    rig.cpu->GetCPUPerCoreRatio();
    EXPECT_TRUE(rig.os.WaitTimeouts().empty());
    // Four reading operations send one request apiece, and the two writing ones send two, a read
    // and then a write: 4 + 2 * 2 = 8. The writes go out only because the replies here carry no
    // error status.
    EXPECT_EQ(rig.machine.MailboxRequests().size(), 8u);
}

// --- Skipped sequences ---

class SkippedSequenceTest : public ::testing::Test {
protected:
    SkippedSequenceTest() : rig(true) {
        // A skipped sequence uses two timeouts, so four cover two operations. A test that runs
        // more has to script further waits.
        rig.os.ScriptWaits(std::vector<WaitResult>(4, WaitResult::Timeout));
        // Leftovers in the scratch registers, chosen so that code which goes on after a skipped
        // sequence would take them for a reply.
        rig.cpu->m_msrLow = 0x1234562A;
        rig.cpu->m_msrHigh = 0x55;
    }
    // A test that initialises the library through the exports leaves it
    // released, even when an assertion ends it early.
    void TearDown() override { RestoreLibraryState(); }
    Rig rig;
};

// Covers the four operations that take their arguments from the caller. The model's own methods
// leave the out parameter alone when skipped, while the exports tested further down hand out zero.
TEST_F(SkippedSequenceTest, OutParametersStayAndNoRegisterIsTouched) {
    u32 data = 0xDEAD, offset = 0xBEEF;
    rig.cpu->GetMailBoxData(0x10, 0, &data, 1);
    rig.cpu->GetMailBoxOffsetData(0, &offset);
    EXPECT_EQ(data, 0xDEADu);
    EXPECT_EQ(offset, 0xBEEFu);
    // The two reads above have used up the constructor's four timeouts. Without new ones the
    // writes would not be refused the lock.
    rig.os.ScriptWaits(std::vector<WaitResult>(4, WaitResult::Timeout));
    rig.cpu->SetMailBoxData(0x11, 0, 0x10, 0);
    rig.cpu->SetMailBoxOffsetData(0, 0x10);
    EXPECT_TRUE(rig.machine.Accesses().empty());
    EXPECT_EQ(rig.cpu->m_msrLow, 0x1234562Au);
}

TEST_F(SkippedSequenceTest, BothGettersReportZeroAndReadNothingFurther) {
    // The scratch pair holds 0x...2A: a ratio of 42 and switch value 2, which
    // must not come out as a ratio nor lead to a read of MSR 0x620.
    rig.machine.SetMsr(0x620, 0xFFFFFFA7, 0x9);
    EXPECT_EQ(rig.cpu->GetCPUPerCoreRatio(), 0.0f);
    EXPECT_EQ(rig.cpu->GetRingsetMutilper(), 0.0f);
    EXPECT_TRUE(rig.machine.Accesses().empty()) << rig.machine.Dump();
}

TEST_F(SkippedSequenceTest, TheExportsHandOutZero) {
    // Through the exports, after a request that left a ratio in the scratch
    // pair and in the results.
    fake::FakeOs& os = rig.os;
    sim::SimMachine& machine = rig.machine;
    ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
    // Installed after initialisation, so the exports below work on a BaseModel whatever model this
    // machine's processor would select. The pointer is handed over and not deleted here.
    InstallModel(new BaseModel(machine.Table()));
    machine.SetMailboxReply(0x1C, 0, 0x2A);
    machine.SetMailboxReply(0x18, 0, 0x2);
    machine.SetMsr(0x620, 0x27, 0);
    // These take the place of the timeouts scripted by the fixture's constructor, one wait for
    // each of the two requests.
    os.ScriptWaits({WaitResult::Signaled, WaitResult::Signaled});
    u32 perCore = 0;
    float ring = 0;
    GetCPUPerCoreRatio(&perCore);
    GetRingsetMutilper(&ring);
    // Both results must be non-zero before the skipped calls. Otherwise the zeros checked at the
    // end would prove nothing.
    ASSERT_EQ(perCore, 42u);
    ASSERT_EQ(ring, 39.0f);
    os.ScriptWaits(std::vector<WaitResult>(4, WaitResult::Timeout));
    // Drops the accesses of the two successful requests, so that the final check sees the skipped
    // ones alone.
    machine.ClearAccesses();
    GetCPUPerCoreRatio(&perCore);
    GetRingsetMutilper(&ring);
    EXPECT_EQ(perCore, 0u);
    EXPECT_EQ(ring, 0.0f);
    EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
    CPURelease();
}

// --- Encodings, through the exports ---

class OcMailboxTest : public LibraryFixture {};

// With `raw` 0 the result is a 12-bit field: bits 11:0 for command 0x12, bits 19:8 for command
// 0x10. So 0xABCDE123 gives 0x123 for the first and 0xDE1 for the second. A non-zero `raw`, 2 as
// well as 1, returns the whole low half.
TEST_F(OcMailboxTest, GetMailBoxDataCutsItsField) {
    InitWithBaseModel();
    struct {
        u32 command, param;
        u8 raw;
        u32 data;
        u32 word;
        u32 expected;
    } rows[] = {
        {0x12, 0, 0, 0xABCDE123, 0x80000012, 0x123},
        {0x10, 0, 0, 0xABCDE123, 0x80000010, 0xDE1},
        // All bits set: bit 12, bit 20 and above stay out of the fields.
        {0x12, 0, 0, 0xFFFFFFFF, 0x80000012, 0xFFF},
        {0x10, 0, 0, 0xFFFFFFFF, 0x80000010, 0xFFF},
        {0x10, 3, 0, 0x0004B000, 0x80000310, 0x4B0},
        {0x10, 0, 1, 0xABCDE123, 0x80000010, 0xABCDE123},
        {0x12, 0, 1, 0xABCDE123, 0x80000012, 0xABCDE123},
        {0x18, 0, 2, 0x00000016, 0x80000018, 0x16},
        // A parameter's second byte lands in bits 23:16 of the command word.
        {0x1C, 0x0102, 1, 0x2A, 0x8001021C, 0x2A},
    };
    for (const auto& r : rows) {
        // The reply is registered under the parameter's low byte, 0x02 for 0x0102. The high half
        // 0x7 is a non-zero status, and the data still comes back: a plain read does not depend on
        // it.
        machine.SetMailboxReply(r.command, r.param & 0xFF, r.data, 0x7);
        machine.ClearAccesses();
        u32 data = 0;
        // The export takes `raw` before the out pointer; the model's method of the same name takes
        // it last.
        GetMailBoxData(r.command, r.param, r.raw, &data);
        EXPECT_EQ(data, r.expected) << std::hex << r.command << " " << r.param;
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, r.word), MsrRead(0x150, r.data, 0x7)}));
    }
}

// A command has 8 bits and a parameter 16 in the command word. Called on the model and not through
// the exports, because there a refused read leaves the out parameter as it was.
TEST_F(OcMailboxTest, RequestsThatDoNotFitTheCommandWordTouchNothing) {
    BaseModel& cpu = InitWithBaseModel();
    u32 data = 0xDEAD;
    cpu.GetMailBoxData(0x100, 0, &data, 1);
    cpu.GetMailBoxData(0x10, 0x10000, &data, 1);
    cpu.GetMailBoxOffsetData(0x10000, &data);
    // Cut to 8 bits, 0x111 would become 0x11 and write a voltage word, so it has to be refused and
    // not masked.
    cpu.SetMailBoxData(0x111, 0, 1, 0);
    // Shifted left by 8, a parameter of 0x10000 would set bit 24, outside the bits 23:8 that carry
    // the parameter.
    cpu.SetMailBoxData(0x11, 0x10000, 1, 0);
    cpu.SetMailBoxOffsetData(0x10000, 1);
    EXPECT_EQ(data, 0xDEADu);
    EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
}

// A write first reads with command - 1 and keeps the bits it does not own. For 0x11 the value goes
// to bits 19:8, and bit 20 is set for a non-zero value and cleared for 0; the rest is kept. Value
// 0x10 over 0xAB gives 0x1000 + 0x100000 + 0xAB = 0x001010AB. For 0x13 only bits 11:0 change. A
// raw value replaces the whole word, although the read is still made.
TEST_F(OcMailboxTest, SetMailBoxDataReadsWithTheCommandBelowAndWritesTheNewWord) {
    InitWithBaseModel();
    struct {
        const char* what;
        u32 command, param, value;
        u8 raw;
        u32 readCommand, readData;
        u32 readWord, written, writeWord;
    } rows[] = {
        {"value 0", 0x11, 0, 0, 0, 0x10, 0xFFFFFFFF, 0x80000010, 0xFFE000FF, 0x80000011},
        {"value 0x4B0", 0x11, 0, 0x4B0, 0, 0x10, 0, 0x80000010, 0x0014B000, 0x80000011},
        {"value 0xFFF", 0x11, 0, 0xFFF, 0, 0x10, 0xFFE000FF, 0x80000010, 0xFFFFFFFF, 0x80000011},
        {"current limit", 0x13, 0, 0x123, 0, 0x12, 0xFFFFFFFF, 0x80000012, 0xFFFFF123, 0x80000013},
        {"raw", 0x19, 0, 0xDEADBEEF, 1, 0x18, 0x00000014, 0x80000018, 0xDEADBEEF, 0x80000019},
        {"raw wide value", 0x11, 0, 0x12345678, 1, 0x10, 0, 0x80000010, 0x12345678, 0x80000011},
        {"parameter 2", 0x11, 2, 0x10, 0, 0x10, 0x000000AB, 0x80000210, 0x001010AB, 0x80000211},
        {"command 1", 0x01, 0, 0x1, 1, 0x00, 0, 0x80000000, 0x1, 0x80000001},
    };
    for (const auto& r : rows) {
        // Status byte 0; only bits 7:0 of the high half are the status.
        machine.SetMailboxReply(r.readCommand, r.param, r.readData, 0x900);
        machine.ClearAccesses();
        SetMailBoxData(r.command, r.param, r.value, r.raw);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, r.readWord), MsrRead(0x150, r.readData, 0x900),
                            MsrWrite(0x150, r.written, r.writeWord)}))
            << r.what;
    }
}

// A non-zero status byte means that the data read cannot serve as a base for the new word. Only
// the raw write goes out, since it takes nothing from the read.
TEST_F(OcMailboxTest, AWriteBuiltFromAFailedReadIsDropped) {
    InitWithBaseModel();
    struct {
        const char* what;
        u32 command, value;
        u8 raw;
        u32 readCommand, readWord, writeWord;
        bool writes;
    } rows[] = {
        {"voltage word", 0x11, 0x4B0, 0, 0x10, 0x80000010, 0x80000011, false},
        {"current limit", 0x13, 0x123, 0, 0x12, 0x80000012, 0x80000013, false},
        {"raw value", 0x11, 0x4B0, 1, 0x10, 0x80000010, 0x80000011, true},
    };
    for (const auto& r : rows) {
        // The high half 0x1 is the failing status. The data is non-zero, so a word wrongly merged
        // from it would be noticed.
        machine.SetMailboxReply(r.readCommand, 0, 0x00FF00FF, 0x1);
        machine.ClearAccesses();
        SetMailBoxData(r.command, 0, r.value, r.raw);
        Accesses expected{MsrWrite(0x150, 0, r.readWord), MsrRead(0x150, 0x00FF00FF, 0x1)};
        if (r.writes) {
            expected.push_back(MsrWrite(0x150, r.value, r.writeWord));
        }
        EXPECT_EQ(machine.Accesses(), expected) << r.what;
    }
    // The offset write is built from its read as well.
    machine.SetMailboxReply(0x10, 0, 0x0012ABCD, 0x7F);
    machine.ClearAccesses();
    SetMailBoxOffsetData(0, 0x7E0);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x0012ABCD, 0x7F)}));
}

// Command 0 has no command below it to read with, so it is refused for raw values too. Without
// `raw`, a value must fit 12 bits: 0x1000 is the first one too wide, though a raw write takes any
// 32 bits.
TEST_F(OcMailboxTest, SetMailBoxDataRefusesCommandZeroAndValuesWiderThanTheirField) {
    InitWithBaseModel();
    SetMailBoxData(0, 0, 0x10, 0);
    SetMailBoxData(0, 1, 0x10, 1);
    SetMailBoxData(0x11, 0, 0x1000, 0);
    SetMailBoxData(0x13, 0, 0xFFFFFFFF, 0);
    EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
}

// The write keeps bits 20:0 of the word read and puts the offset above them: 0x7E0 << 21 is
// 0xFC000000, which over 0x0012ABCD gives 0xFC12ABCD. Reading back does not extend the sign, so
// -128 returns as 0x780.
TEST_F(OcMailboxTest, OffsetDataLivesInBitsThirtyOneToTwentyOne) {
    InitWithBaseModel();
    machine.SetMailboxReply(0x10, 0, 0x0012ABCD);
    SetMailBoxOffsetData(0, 0x7E0);
    // -128 in two's complement: only the low 11 bits reach the word.
    SetMailBoxOffsetData(0, 0xFFFFFF80);
    machine.SetMailboxReply(0x10, 1, 0xF0000000);
    u32 offset = 0;
    GetMailBoxOffsetData(1, &offset);
    EXPECT_EQ(offset, 0x780u);
    // The second read still gives 0x0012ABCD, as the scripted reply is not changed by the first
    // write. Both written words therefore share the same low bits.
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x0012ABCD, 0),
                        MsrWrite(0x150, 0xFC12ABCD, 0x80000011), MsrWrite(0x150, 0, 0x80000010),
                        MsrRead(0x150, 0x0012ABCD, 0), MsrWrite(0x150, 0xF012ABCD, 0x80000011),
                        MsrWrite(0x150, 0, 0x80000110), MsrRead(0x150, 0xF0000000, 0)}));
}

// The reply to command 0x18 decides where the ring ratio comes from. With 2 in its low bits the
// ratio is bits 6:0 of MSR 0x620: 0xA7 without bit 7 is 0x27, or 39. The ratio is also left in the
// scratch register.
TEST_F(OcMailboxTest, RingsetRatioAndPerCoreRatio) {
    BaseModel& cpu = InitWithBaseModel();
    machine.SetMsr(0x620, 0x000027A7, 0x1);
    machine.SetMailboxReply(0x18, 0, 0xFFFFFFF2);
    float ring = 0;
    GetRingsetMutilper(&ring);
    EXPECT_EQ(ring, 39.0f);
    EXPECT_EQ(cpu.m_msrLow, 39u);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, 0xFFFFFFF2, 0),
                        MsrRead(0x620, 0x000027A7, 0x1)}));

    machine.ClearAccesses();
    // With 3 in the low bits the result is 0 and MSR 0x620 is not read, although it still holds a
    // usable ratio.
    machine.SetMailboxReply(0x18, 0, 0x3);
    GetRingsetMutilper(&ring);
    EXPECT_EQ(ring, 0.0f);
    EXPECT_EQ(cpu.m_msrLow, 0u);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, 0x3, 0)}));

    machine.ClearAccesses();
    // The status 0x1 in the high half does not stop this getter: the ratio is the low byte alone,
    // 0xB0 = 176.
    machine.SetMailboxReply(0x1C, 0, 0x123456B0, 0x1);
    u32 perCore = 0;
    GetCPUPerCoreRatio(&perCore);
    EXPECT_EQ(perCore, 176u); // all of bits 7:0
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x8000001C), MsrRead(0x150, 0x123456B0, 0x1)}));
}

// A model that holds no mailbox mutex because none existed at construction
// tries the open again before each sequence; one refused at construction, or
// at such a later open, skips every sequence from then on without opening.
TEST(OcMailboxLockTest, AModelWithoutTheMutexTriesTheOpenBeforeEachSequence) {
    using Os = fake::FakeOs;
    const std::string open = fake::kMutexOpenCall;
    const std::string a = "access";
    const struct {
        const char* what;
        // Plain function pointers, so the lambdas cannot capture; they get the case's own OS
        // object as an argument.
        void (*atConstruction)(Os&);
        void (*beforeRead)(Os&);
        std::vector<std::string> readCalls; // GetMailBoxData
        void (*beforeWrite)(Os&);
        std::vector<std::string> writeCalls; // SetMailBoxData, after the read
        std::vector<std::string> releaseCalls;
    } cases[] = {
        {"still absent", [](Os&) {}, [](Os&) {}, {open, a, a}, [](Os&) {}, {open, a, a, a}, {}},
        {"created since",
         [](Os&) {},
         [](Os& os) { os.CreateMutex(kMutexName); },
         {open, "Wait(5)", a, a, "ReleaseMutex"},
         [](Os&) {},
         {"Wait(5)", a, a, a, "ReleaseMutex"},
         {"CloseHandle"}},
        {"created since, held through both waits, then free",
         [](Os&) {},
         [](Os& os) {
             os.CreateMutex(kMutexName);
             // The script covers just the failed read. The write after it finds no scripted result
             // left and obtains the mutex at its first wait, on the handle kept from the read's
             // open.
             os.ScriptWaits({WaitResult::Timeout, WaitResult::Timeout});
         },
         {open, "Wait(5)", "Wait(2995)"},
         [](Os&) {},
         {"Wait(5)", a, a, a, "ReleaseMutex"},
         {"CloseHandle"}},
        {"created since, abandoned by its holder",
         [](Os&) {},
         [](Os& os) {
             os.CreateMutex(kMutexName);
             os.ScriptWaits({WaitResult::Abandoned, WaitResult::Signaled});
         },
         {open, "Wait(5)", "ReleaseMutex", "Wait(3000)", a, a, "ReleaseMutex"},
         [](Os&) {},
         {"Wait(5)", a, a, a, "ReleaseMutex"},
         {"CloseHandle"}},
        {"created since but refused",
         [](Os&) {},
         [](Os& os) {
             os.CreateMutex(kMutexName);
             os.SetMutexOpenRefused(true);
         },
         {open},
         [](Os& os) { os.SetMutexOpenRefused(false); },
         {},
         {}},
        {"refused at construction, openable since",
         [](Os& os) {
             os.CreateMutex(kMutexName);
             os.SetMutexOpenRefused(true);
         },
         [](Os& os) { os.SetMutexOpenRefused(false); },
         {},
         [](Os&) {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Os os;
        sim::SimMachine machine;
        machine.SetMailboxReply(0x10, 0, 0x00FF00FF);
        // Has to come before initialisation, since this decides what the model meets when it first
        // opens the mutex.
        c.atConstruction(os);
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        InstallModel(new BaseModel(machine.Table()));
        machine.SetHook([&](const sim::Access&) { os.Log("access"); });
        // Drops the calls and accesses made while the model was built, so an open found below was
        // made by the read itself.
        os.ClearCalls();
        machine.ClearAccesses();
        // A sequence that ran made its register accesses within its calls.
        const auto ran = [&](const std::vector<std::string>& calls) {
            return std::find(calls.begin(), calls.end(), a) != calls.end();
        };
        // Taken from the expected calls, not from the recorded ones, so a sequence that wrongly
        // runs or is skipped cannot adjust its own expectation.
        const bool reads = ran(c.readCalls);
        const bool writes = ran(c.writeCalls);

        c.beforeRead(os);
        u32 data = 0xDEADBEEF;
        GetMailBoxData(0x10, 0, 1, &data);
        EXPECT_EQ(os.Calls(), c.readCalls);
        // `raw` is 1, so a read that ran gives the whole reply. Through the export a skipped one
        // gives 0 in place of the 0xDEADBEEF put there before.
        EXPECT_EQ(data, reads ? 0x00FF00FFu : 0u);
        c.beforeWrite(os);
        os.ClearCalls();
        SetMailBoxData(0x11, 0, 0x4B0, 0);
        EXPECT_EQ(os.Calls(), c.writeCalls);
        Accesses expected;
        if (reads) {
            expected = {MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x00FF00FF, 0)};
        }
        // The written word keeps bits 31:21 and 7:0 of 0x00FF00FF, which is 0x00E000FF, and adds
        // bit 20 and 0x4B0 << 8: 0x00F4B0FF.
        if (writes) {
            expected.insert(expected.end(),
                            {MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x00FF00FF, 0),
                             MsrWrite(0x150, 0x00F4B0FF, 0x80000011)});
        }
        // The accesses are not cleared between read and write, so this one list covers both, in
        // order.
        EXPECT_EQ(machine.Accesses(), expected) << machine.Dump();

        // Leaves the calls made by the release alone in the log. A handle is closed once if an
        // open ever succeeded; without one there is nothing to close.
        os.ClearCalls();
        CPURelease();
        EXPECT_EQ(os.CallsStartingWith("CloseHandle"), c.releaseCalls);
        // The next case starts from a library as the process loaded it.
        testing_support::RestoreLibraryState();
    }
}

// The mutex is created before the model, so it is opened at construction. The fake clock stops at
// 5 because only the first wait runs out; the second, of 2995, is answered at once.
TEST_F(OcMailboxTest, ExportWaitsForTheMutexLikeEveryOtherSequence) {
    os.CreateMutex(kMutexName);
    InitWithBaseModel();
    os.ScriptWaits({WaitResult::Timeout, WaitResult::Signaled});
    machine.SetMailboxReply(0x1C, 0, 0x2A);
    u32 perCore = 0;
    GetCPUPerCoreRatio(&perCore);
    EXPECT_EQ(perCore, 42u);
    EXPECT_EQ(os.WaitTimeouts(), (std::vector<uint32_t>{5, 2995}));
    EXPECT_EQ(os.MutexReleases(), 1);
    EXPECT_EQ(os.VirtualTimeMs(), 5u);
}

} // namespace
