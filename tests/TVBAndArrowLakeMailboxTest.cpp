// The TVB clip switch of the hybrid Intel models, and ArrowLakeCPU's mailbox
// value write that steps its value down while the mailbox refuses it.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/SkyLakeCPU.h"
#include "support/LibraryFixture.h"

using namespace testing_support;
using platform::WaitResult;
using sim::MsrRead;
using sim::MsrWrite;

namespace {

using Accesses = std::vector<sim::Access>;
using fake::kMutexName;

// Holds the library with one chosen CPU model installed. Tests call functions such as
// SetTVBFreqClip without naming an object, and the model installed last answers them.
class MailboxModelTest : public LibraryFixture {
protected:
    template <typename Model> Model& Install() {
        // The library is initialised once per test, however many models are installed; gtest
        // builds a new fixture object for each test, so the flag starts out false again.
        if (!initialised) {
            EXPECT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
            initialised = true;
        }
        auto* model = new Model(machine.Table());
        InstallModel(model);
        // Start-up and the model's constructor may leave entries in both logs. Clearing them last
        // lets a test compare its complete access and call lists.
        machine.ClearAccesses();
        os.ClearCalls();
        return *model;
    }
    // Both hybrid classes, one after the other.
    template <typename Body> void ForBothHybridModels(Body body) {
        {
            SCOPED_TRACE("AlderLakeCPU");
            // The cast gives the body the same parameter type for both classes. Replies set inside
            // the body must be set again on each run, as the bodies here do.
            body(static_cast<CPU&>(Install<AlderLakeCPU>()));
        }
        {
            SCOPED_TRACE("ArrowLakeCPU");
            body(static_cast<CPU&>(Install<ArrowLakeCPU>()));
        }
    }
    bool initialised = false;
};

// --- TVB clip ---

TEST_F(MailboxModelTest, SetTVBFreqClipChangesBitTwoOnly) {
    // Any value above 0 switches on, while 0 and negative values switch off. The row with INT_MIN
    // reads 0x10, where bit 2 is already clear, and shows that the word is written back even when
    // it does not change.
    const struct {
        int on;
        u32 read;
        u32 written;
    } cases[] = {
        {1, 0xF0F0F0F3, 0xF0F0F0F7},
        {7, 0xF0F0F0F3, 0xF0F0F0F7},
        {INT_MAX, 0x0, 0x4},
        {0, 0xFFFFFFFF, 0xFFFFFFFB},
        {-1, 0xFFFFFFFF, 0xFFFFFFFB},
        {INT_MIN, 0x10, 0x10},
        {1, 0x4, 0x4},
    };
    ForBothHybridModels([&](CPU&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.on);
            machine.SetMailboxReply(0x18, 0, c.read);
            machine.ClearAccesses();
            SetTVBFreqClip(c.on);
            // Command 0x18 reads the word and 0x19, one higher, writes it. The command goes into
            // the high half of MSR 0x150 and the data into the low half. The read has to come
            // first because the other 31 bits are taken from it.
            EXPECT_EQ(machine.Accesses(),
                      (Accesses{MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, c.read, 0),
                                MsrWrite(0x150, c.written, 0x80000019)}));
        }
    });
}

TEST_F(MailboxModelTest, SetTVBFreqClipIsNotBuiltOnAFailedRead) {
    ForBothHybridModels([&](CPU&) {
        // The last argument is the status, which comes back in the high half of the register.
        // Anything but 0 there means the word read must not be used as the base of a write.
        machine.SetMailboxReply(0x18, 0, 0x10, 0x01);
        machine.ClearAccesses();
        SetTVBFreqClip(1);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, 0x10, 1)}));
    });
}

TEST_F(MailboxModelTest, GetTVBFreqClipReportsBitTwo) {
    const struct {
        u32 word;
        u32 on;
    } cases[] = {{0x14, 1}, {0x10, 0}, {0xFFFFFFFB, 0}, {0x4, 1}};
    ForBothHybridModels([&](CPU&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.word);
            // The status 0x33 is deliberate: the getter reports bit 2 of the word whatever the
            // status says, whereas the setter stops at a failed read.
            machine.SetMailboxReply(0x18, 0, c.word, 0x33);
            machine.ClearAccesses();
            // A value that is neither 0 nor 1, so an output that is never written cannot pass for
            // an answer.
            u32 on = 0xDEAD;
            GetTVBFreqClip(&on);
            EXPECT_EQ(on, c.on);
            EXPECT_EQ(machine.Accesses(),
                      (Accesses{MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, c.word, 0x33)}));
        }
    });
}

TEST_F(MailboxModelTest, SkippedTVBSequencesReportOffAndWriteNothing) {
    // Created before the models are installed, so that their sequences wait for the mutex and the
    // scripted wait results apply.
    os.CreateMutex(kMutexName);
    ForBothHybridModels([&](CPU& cpu) {
        machine.SetMailboxReply(0x18, 0, 0x14);
        // Bit 2 of the last register value must not come out as the switch.
        cpu.m_msrLow = 0xFFFFFFFF;
        os.ScriptWaits({WaitResult::Timeout, WaitResult::Timeout});
        u32 on = 0xDEAD;
        GetTVBFreqClip(&on);
        // A sequence that is skipped still writes its output, as 0; the caller cannot tell this
        // from a switch that is off.
        EXPECT_EQ(on, 0u);
        // An abandoned mutex is handled like a timeout: the sequence does not run, and the mailbox
        // is left alone.
        os.ScriptWaits({WaitResult::Abandoned, WaitResult::Abandoned});
        SetTVBFreqClip(1);
        EXPECT_TRUE(machine.Accesses().empty());

        // Once the wait succeeds the same model works again, so a skipped sequence leaves no
        // lasting state behind. The word 0x14 reads as on, and clearing bit 2 gives 0x10.
        os.ScriptWaits({WaitResult::Signaled, WaitResult::Signaled});
        GetTVBFreqClip(&on);
        EXPECT_EQ(on, 1u);
        SetTVBFreqClip(0);
        EXPECT_EQ(machine.Accesses().back(), MsrWrite(0x150, 0x10, 0x80000019));
    });
}

TEST_F(MailboxModelTest, OtherIntelModelsHaveNoTVBClip) {
    // They keep the base bodies: nothing is read or written.
    Install<SkyLakeCPU>();
    machine.SetMailboxReply(0x18, 0, 0x14);
    u32 on = 0xDEAD;
    // Calls the method on the model itself, while the next line goes through the library call, so
    // both ways in are covered. The output keeps 0xDEAD, unlike a skipped sequence on a hybrid
    // model, which sets it to 0.
    Install<SkyLakeCPU>().GetTVBFreqClip(&on);
    SetTVBFreqClip(1);
    EXPECT_EQ(on, 0xDEADu);
    EXPECT_TRUE(machine.Accesses().empty());
}

// --- ArrowLakeCPU::SetMailBoxData ---

constexpr u32 kRatio = 0x39;
// The word read with command 0x10: a value of 1200 in bits 19:8, no ratio.
constexpr u32 kRead1200 = 0xFF800000 | (1200u << 8);

u32 ValueWord(u32 read, u32 value, u32 ratio) {
    // Clears bits 8 to 20, puts the value into 19:8, and sets bit 20 when the value is not 0. The
    // low byte of the word read is kept, and `ratio` is merged into it. For 1300 (0x514) over
    // kRead1200 with ratio 0x39 the result is 0xFF951439.
    return (read & ~0x1FFF00u) | value << 8 | (value != 0 ? 1u << 20 : 0u) | ratio;
}

class ArrowLakeMailboxTest : public MailboxModelTest {
protected:
    void SetUp() override {
        cpu = &Install<ArrowLakeCPU>();
        // The byte the model is expected to supply when the word it read has none; a known number
        // makes it recognisable in the written words.
        cpu->m_maxTurboRatio = kRatio;
    }
    // Status 0x12 for the first `refusals` value writes, then 0.
    void RefuseWrites(int refusals) {
        // Sets the reply to the first write; the hook takes care of the ones after it.
        machine.SetMailboxReply(0x11, 0, 0, refusals > 0 ? 0x12 : 0);
        machine.SetHook([this, refusals, writes = 0](const sim::Access& a) mutable {
            // Counts value writes only. The read requests to the same register carry command 0x10
            // and must not use up a refusal.
            if (a.op == sim::Op::WriteMsr && a.address == 0x150 && (a.high & 0xFF) == 0x11) {
                ++writes;
                // The reply to the current write is already settled when the hook runs, so this
                // one is for the next. With two refusals, write 1 leaves 0x12 in place for write
                // 2, and write 2 sets 0 for write 3, since 2 + 1 > 2.
                machine.SetMailboxReply(0x11, 0, 0, writes + 1 > refusals ? 0 : 0x12);
            }
        });
    }
    std::vector<u32> WrittenValues() const {
        std::vector<u32> values;
        for (const auto& [command, data] : machine.MailboxRequests()) {
            if (command == 0x80000011) {
                // The mask keeps bits 19:8 and leaves out bit 20, which is set along with any
                // value other than 0. The list covers every request logged so far, so later calls
                // in a test add to it.
                values.push_back((data >> 8) & 0xFFF);
            }
        }
        return values;
    }
    ArrowLakeCPU* cpu = nullptr;
};

TEST_F(ArrowLakeMailboxTest, ARaisedValueIsSteppedDownWhileRefused) {
    machine.SetMailboxReply(0x10, 0, kRead1200);
    RefuseWrites(2);
    // The arguments are command, parameter, value and a last one that is 0 for a value to be
    // merged into the word read, or 1 for a raw word. Each refused attempt lowers the value by 5
    // and starts again with a fresh read, so no word is built on stale data.
    SetMailBoxData(0x11, 0, 1300, 0);
    const u32 w1300 = ValueWord(kRead1200, 1300, kRatio);
    const u32 w1295 = ValueWord(kRead1200, 1295, kRatio);
    const u32 w1290 = ValueWord(kRead1200, 1290, kRatio);
    EXPECT_EQ(machine.Accesses(), (Accesses{
                                      MsrWrite(0x150, 0, 0x80000010),
                                      MsrRead(0x150, kRead1200, 0),
                                      MsrWrite(0x150, w1300, 0x80000011),
                                      MsrRead(0x150, 0, 0x12),
                                      MsrWrite(0x150, 0, 0x80000010),
                                      MsrRead(0x150, kRead1200, 0),
                                      MsrWrite(0x150, w1295, 0x80000011),
                                      MsrRead(0x150, 0, 0x12),
                                      MsrWrite(0x150, 0, 0x80000010),
                                      MsrRead(0x150, kRead1200, 0),
                                      MsrWrite(0x150, w1290, 0x80000011),
                                      MsrRead(0x150, 0, 0),
                                  }))
        << machine.Dump();
    // The pause comes between attempts only: three writes, two sleeps.
    EXPECT_EQ(os.CallsStartingWith("Sleep"), (std::vector<std::string>{"Sleep(1)", "Sleep(1)"}));
}

TEST_F(ArrowLakeMailboxTest, ARefusalForeverEndsAtTheValueFoundFirst) {
    machine.SetMailboxReply(0x10, 0, kRead1200);
    RefuseWrites(INT_MAX);
    SetMailBoxData(0x11, 0, 1302, 0);
    std::vector<u32> expected;
    // Runs 1302, 1297, and so on down to 1202, which is 21 values. The value found at the start is
    // the floor, so a refused raise never ends below what was set before.
    for (u32 v = 1302; v > 1200; v -= 5) {
        expected.push_back(v);
    }
    expected.push_back(1200); // 1202 - 5 falls below 1200: 1200 is tried once, then no more
    EXPECT_EQ(WrittenValues(), expected);
    // With 1200 added there are 22 writes and 21 sleeps; the last refusal is followed by neither a
    // sleep nor another try.
    EXPECT_EQ(os.CallsStartingWith("Sleep").size(), expected.size() - 1);
}

TEST_F(ArrowLakeMailboxTest, TheRetryHoldsTheMailboxMutexThroughout) {
    os.CreateMutex(kMutexName);
    // SetUp built its model before the mutex existed. A new one is installed so that it finds the
    // mutex at construction, and the ratio has to be set again on it.
    cpu = &Install<ArrowLakeCPU>();
    cpu->m_maxTurboRatio = kRatio;
    machine.SetMailboxReply(0x10, 0, kRead1200);
    RefuseWrites(2);
    os.ScriptWaits({WaitResult::Signaled});
    SetMailBoxData(0x11, 0, 1300, 0);
    std::vector<std::string> calls;
    for (const std::string& call : os.Calls()) {
        if (call.rfind("Wait", 0) == 0 || call.rfind("Sleep", 0) == 0 ||
            call.rfind("ReleaseMutex", 0) == 0) {
            calls.push_back(call);
        }
    }
    // A single wait covers all three attempts, and the release comes after the last. Releasing
    // around the sleeps would let another holder use the mailbox between a read and the write
    // built on it.
    EXPECT_EQ(calls, (std::vector<std::string>{"Wait(5)", "Sleep(1)", "Sleep(1)", "ReleaseMutex"}));
    EXPECT_EQ(WrittenValues(), (std::vector<u32>{1300, 1295, 1290}));
}

TEST_F(ArrowLakeMailboxTest, AMutexCreatedAfterStartUpIsOpenedAndHeldThroughTheRetry) {
    // The model was built while no mailbox mutex existed.
    os.CreateMutex(kMutexName);
    machine.SetMailboxReply(0x10, 0, kRead1200);
    RefuseWrites(2);
    SetMailBoxData(0x11, 0, 1300, 0);
    // The first sequence after the mutex appears opens it and then waits. The full call list is
    // compared, so a second open or an extra wait during the retry would show.
    EXPECT_EQ(os.Calls(), (std::vector<std::string>{fake::kMutexOpenCall, "Wait(5)", "Sleep(1)",
                                                    "Sleep(1)", "ReleaseMutex"}));
    EXPECT_EQ(WrittenValues(), (std::vector<u32>{1300, 1295, 1290}));
    // The handle is kept: the next sequence only waits for it.
    os.ClearCalls();
    machine.SetMailboxReply(0x18, 0, 0x4);
    u32 on = 0;
    GetTVBFreqClip(&on);
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(os.Calls(), (std::vector<std::string>{"Wait(5)", "ReleaseMutex"}));
}

TEST_F(ArrowLakeMailboxTest, AValueThatIsNotRaisedIsWrittenOnce) {
    const u32 read1400 = 1400u << 8;
    machine.SetMailboxReply(0x10, 0, read1400);
    // Every write is refused, so if lowering a value led to a retry, more than one write would
    // appear.
    RefuseWrites(INT_MAX);
    SetMailBoxData(0x11, 0, 1300, 0);
    EXPECT_EQ(machine.MailboxRequests(),
              (std::vector<std::pair<uint32_t, uint32_t>>{
                  {0x80000010, 0}, {0x80000011, ValueWord(read1400, 1300, kRatio)}}));
    // The same value as found is not raised either.
    machine.SetMailboxReply(0x10, 0, kRead1200);
    SetMailBoxData(0x11, 0, 1200, 0);
    // Both calls add to the same log, so one entry for each shows that neither was repeated.
    EXPECT_EQ(WrittenValues(), (std::vector<u32>{1300, 1200}));
    EXPECT_TRUE(os.CallsStartingWith("Sleep").empty());
}

// The ratio goes in only when three things hold: the parameter is 0, the low byte of the word read
// is 0, and the value is not 0. Each of the last three rows breaks one of them.
TEST_F(ArrowLakeMailboxTest, TheRatioByteIsSuppliedOnlyWhenMissing) {
    const struct {
        const char* what;
        u32 param;
        u32 read;
        u32 value;
        u32 written;
    } cases[] = {
        {"parameter 0, no ratio", 0, kRead1200, 1300, ValueWord(kRead1200, 1300, kRatio)},
        {"parameter 1", 1, kRead1200, 1300, ValueWord(kRead1200, 1300, 0)},
        {"a ratio in the word read", 0, kRead1200 | 0x2A, 1300,
         ValueWord(kRead1200 | 0x2A, 1300, 0)},
        {"value 0", 0, kRead1200 | 0x100000, 0, kRead1200 & ~0x1FFF00u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine.SetMailboxReply(0x10, c.param, c.read);
        machine.SetMailboxReply(0x11, c.param, 0, 0);
        machine.ClearAccesses();
        SetMailBoxData(0x11, c.param, c.value, 0);
        // The parameter sits above the command byte, so parameter 1 gives 0x80000111. Subtracting
        // 1 gives the matching read command, 0x80000110.
        const u32 command = 0x80000011 | c.param << 8;
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrWrite(0x150, 0, command - 1), MsrRead(0x150, c.read, 0),
                            MsrWrite(0x150, c.written, command), MsrRead(0x150, 0, 0)}));
    }
}

TEST_F(ArrowLakeMailboxTest, ValueZeroIsNeverRetried) {
    machine.SetMailboxReply(0x10, 0, kRead1200);
    RefuseWrites(INT_MAX);
    SetMailBoxData(0x11, 0, 0, 0);
    // Even with a nonzero value found and every write refused, 0 is written once, because it
    // cannot be a raise.
    EXPECT_EQ(WrittenValues(), (std::vector<u32>{0}));
}

TEST_F(ArrowLakeMailboxTest, AValueFoundAsZeroIsLookedForAgainAtEachAttempt) {
    // The mailbox shows no value at all: every attempt takes its word anew,
    // and the value steps down to 0, where nothing is raised any more.
    machine.SetMailboxReply(0x10, 0, 0);
    RefuseWrites(INT_MAX);
    SetMailBoxData(0x11, 0, 12, 0);
    // 2 - 5 would fall below zero, so the step stops at 0, which is tried once. An unsigned value
    // that wrapped here would give a huge number instead.
    EXPECT_EQ(WrittenValues(), (std::vector<u32>{12, 7, 2, 0}));

    // A value that appears at the second attempt becomes the floor.
    machine.ClearAccesses();
    machine.SetMailboxReply(0x10, 0, 0);
    int reads = 0;
    machine.SetHook([&](const sim::Access& a) {
        // `++reads` runs only when the command matches, so it counts read requests alone. The
        // first read has its reply of 0 already, and the change takes effect from the second.
        if (a.op == sim::Op::WriteMsr && a.high == 0x80000010 && ++reads == 1) {
            // From the second read request on, the mailbox holds 1290.
            machine.SetMailboxReply(0x10, 0, 1290u << 8);
        }
        if (a.op == sim::Op::WriteMsr && a.high == 0x80000011) {
            machine.SetMailboxReply(0x11, 0, 0, 0x12);
        }
    });
    // Remembers how many values were logged so far, so the comparison below looks only at what the
    // next call adds.
    const size_t before = WrittenValues().size();
    SetMailBoxData(0x11, 0, 1300, 0);
    const std::vector<u32> all = WrittenValues();
    // Every write is still refused, yet the steps end at 1290: the second read made that the
    // floor, and a value equal to the floor is not raised.
    EXPECT_EQ(std::vector<u32>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              (std::vector<u32>{1300, 1295, 1290}));
}

TEST_F(ArrowLakeMailboxTest, TheLongestRefusedStepDownEnds) {
    // The widest value over a mailbox that shows none and refuses every
    // write: 4095, 4090, ..., 5, 0, then nothing is raised any more.
    machine.SetMailboxReply(0x10, 0, 0);
    RefuseWrites(INT_MAX);
    SetMailBoxData(0x11, 0, 0xFFF, 0);
    const std::vector<u32> written = WrittenValues();
    // 4095 is 819 times 5, so the steps from 4095 down to 0 make 820 writes with 819 sleeps
    // between them. This is the upper bound on how long one call can hold the mailbox.
    ASSERT_EQ(written.size(), 820u);
    EXPECT_EQ(written.front(), 0xFFFu);
    EXPECT_EQ(written[1], 0xFFAu);
    EXPECT_EQ(written.back(), 0u);
    EXPECT_EQ(os.CallsStartingWith("Sleep").size(), 819u);

    // With a value of 1 found, the last attempt is at 1 and is not repeated.
    os.ClearCalls();
    machine.SetMailboxReply(0x10, 0, 1u << 8);
    SetMailBoxData(0x11, 0, 0xFFF, 0);
    const std::vector<u32> all = WrittenValues();
    // Only the call log was cleared above, not the machine's requests, so the first call's 820
    // values are skipped here.
    const std::vector<u32> toOne(all.begin() + static_cast<std::ptrdiff_t>(written.size()),
                                 all.end());
    ASSERT_EQ(toOne.size(), 820u);
    // Index 818 holds 5, the last full step. 5 - 5 would fall below the floor of 1, so the final
    // entry is 1 itself, and the total is again 820.
    EXPECT_EQ(toOne[818], 5u);
    EXPECT_EQ(toOne.back(), 1u);
    EXPECT_EQ(os.CallsStartingWith("Sleep").size(), 819u);
}

TEST_F(ArrowLakeMailboxTest, RawAndCurrentWritesAreMadeOnceAndTheirStatusIsRead) {
    machine.SetMailboxReply(0x12, 0, 0xABCDE456);
    machine.SetMailboxReply(0x13, 0, 0, 0x12);
    // For command 0x13 the value replaces the low 12 bits and the rest is kept: 0xABCDE456 becomes
    // 0xABCDE123. The refusal 0x12 is read but leads to no second try, as stepping down belongs to
    // command 0x11.
    SetMailBoxData(0x13, 0, 0x123, 0);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x80000012), MsrRead(0x150, 0xABCDE456, 0),
                        MsrWrite(0x150, 0xABCDE123, 0x80000013), MsrRead(0x150, 0, 0x12)}));

    machine.ClearAccesses();
    machine.SetMailboxReply(0x10, 0, kRead1200);
    machine.SetMailboxReply(0x11, 0, 0, 0x12);
    // A last argument of 1 writes the word exactly as given, with no merge, no bit 20 and no
    // ratio. The read is still made first, although its word does not go into the write.
    SetMailBoxData(0x11, 0, 0xFFFFF, 1);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, kRead1200, 0),
                        MsrWrite(0x150, 0xFFFFF, 0x80000011), MsrRead(0x150, 0, 0x12)}));
    EXPECT_TRUE(os.CallsStartingWith("Sleep").empty());
}

TEST_F(ArrowLakeMailboxTest, AFailedReadDropsEveryWriteButTheRawOne) {
    machine.SetMailboxReply(0x10, 0, kRead1200, 0x01);
    machine.SetMailboxReply(0x12, 0, 0xABCDE456, 0x01);
    SetMailBoxData(0x11, 0, 1300, 0);
    SetMailBoxData(0x13, 0, 0x123, 0);
    // Both merged writes need the word read, so with status 1 only the two read requests reach the
    // mailbox.
    EXPECT_EQ(machine.MailboxRequests(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x80000010, 0}, {0x80000012, 0}}));
    // A raw word takes nothing from the read, so a failed read does not hold it back.
    SetMailBoxData(0x11, 0, 0x777, 1);
    EXPECT_EQ(machine.MailboxRequests().back(), (std::pair<uint32_t, uint32_t>{0x80000011, 0x777}));
}

TEST_F(ArrowLakeMailboxTest, RequestsThatDoNotFitTouchNothing) {
    SetMailBoxData(0, 0, 1, 0);     // no read command below command 0
    SetMailBoxData(0x111, 0, 1, 0); // command wider than its field
    // The parameter is shifted left by 8, so 0x10000 would set bit 24 of the command word.
    SetMailBoxData(0x11, 0x10000, 1, 0);
    // 0x1000 shifted left by 8 would land on bit 20, the bit that goes with a nonzero value,
    // instead of in the value field.
    SetMailBoxData(0x11, 0, 0x1000, 0); // value wider than bits 19:8
    EXPECT_TRUE(machine.Accesses().empty());
}

TEST_F(ArrowLakeMailboxTest, ASkippedSequenceWritesNothing) {
    os.CreateMutex(kMutexName);
    cpu = &Install<ArrowLakeCPU>();
    machine.SetMailboxReply(0x10, 0, kRead1200);
    os.ScriptWaits({WaitResult::Timeout, WaitResult::Timeout});
    SetMailBoxData(0x11, 0, 1300, 0);
    // Not even the read request is sent. A failed wait is not a refusal by the mailbox, so the
    // step-down never starts.
    EXPECT_TRUE(machine.Accesses().empty());
}

TEST_F(ArrowLakeMailboxTest, AlderLakeKeepsTheBaseWrite) {
    // From here on `cpu` still points to the ArrowLakeCPU that SetUp made, which is no longer the
    // installed model, so this test must not use it.
    Install<AlderLakeCPU>();
    machine.SetMailboxReply(0x10, 0, kRead1200);
    // The refusal is set so that a model which did look at the status would retry and show more
    // accesses than the three expected.
    machine.SetMailboxReply(0x11, 0, 0, 0x12);
    SetMailBoxData(0x11, 0, 1300, 0);
    // One write, no ratio byte and no status read.
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, kRead1200, 0),
                        MsrWrite(0x150, ValueWord(kRead1200, 1300, 0), 0x80000011)}));
}

} // namespace
