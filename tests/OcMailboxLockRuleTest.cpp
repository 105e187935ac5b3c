// Every mailbox request waits by the same lock rule: each of the six exported
// mailbox operations, on the model the factory builds for an Intel and for an
// AMD machine, meets every outcome of the waits on the mailbox mutex. A
// sequence that runs makes its exact register accesses and releases the mutex;
// a skipped one touches no register, and a getter then hands out 0, not the
// value of the model's last register access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "amd/AM4APU.h"
#include "intel/SandyBridgeCPU.h"
#include "support/LibraryFixture.h"

using namespace testing_support;
using platform::WaitResult;
using sim::MsrRead;
using sim::MsrWrite;

namespace {

using Accesses = std::vector<sim::Access>;
using fake::kMutexName;

struct Machine {
    const char* name;
    u32 hostBridge; // PCI register 0 of 00:00.0
    u32 eax1;       // CPUID leaf 1 EAX
    bool (*isExpectedClass)(CPU*);
};

const Machine kMachines[] = {
    {"Sandy Bridge desktop", 0x01008086, 0x000206A7,
     [](CPU* cpu) { return dynamic_cast<SandyBridgeCPU*>(cpu) != nullptr; }},
    {"AM4 without a board map", 0x14801022, 0x00870F10,
     [](CPU* cpu) { return dynamic_cast<AM4APU*>(cpu) != nullptr; }},
};

struct LockCase {
    const char* what;
    std::vector<WaitResult> waits;
    std::vector<u32> timeouts;
    int releases;
    bool runs;
};

const LockCase kLockCases[] = {
    {"obtained at once", {WaitResult::Signaled}, {5}, 1, true},
    {"first wait times out, second succeeds",
     {WaitResult::Timeout, WaitResult::Signaled},
     {5, 2995},
     1,
     true},
    {"first wait abandoned, second succeeds",
     {WaitResult::Abandoned, WaitResult::Signaled},
     {5, 3000},
     2,
     true},
    {"second wait abandoned", {WaitResult::Abandoned, WaitResult::Abandoned}, {5, 3000}, 2, false},
    {"second wait times out", {WaitResult::Timeout, WaitResult::Timeout}, {5, 2995}, 0, false},
    {"first wait fails", {WaitResult::Failed}, {5}, 0, false},
};

constexpr u32 kUntouched = 0xAAAAAAAA;

struct Request {
    const char* name;
    void (*run)(u32* out); // leaves *out alone for the setters
    u32 ranValue;
    Accesses ranAccesses;
};

const Request kRequests[] = {
    {"GetCPUPerCoreRatio",
     [](u32* out) { GetCPUPerCoreRatio(out); },
     0x2F,
     {MsrWrite(0x150, 0, 0x8000001C), MsrRead(0x150, 0x1234562F, 0)}},
    {"GetMailBoxData raw",
     [](u32* out) { GetMailBoxData(0x10, 0, 1, out); },
     0x00FFFFFF,
     {MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x00FFFFFF, 0)}},
    {"GetMailBoxOffsetData",
     [](u32* out) { GetMailBoxOffsetData(0, out); },
     0x7,
     {MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x00FFFFFF, 0)}},
    {"GetRingsetMutilper",
     [](u32* out) {
         float ratio = -1.0f;
         GetRingsetMutilper(&ratio);
         *out = static_cast<u32>(ratio);
     },
     39,
     {MsrWrite(0x150, 0, 0x80000018), MsrRead(0x150, 0x2, 0), MsrRead(0x620, 0xFFFFFFA7, 0x9)}},
    {"SetMailBoxData",
     [](u32*) { SetMailBoxData(0x11, 0, 0x4B0, 0); },
     kUntouched,
     {MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x00FFFFFF, 0),
      MsrWrite(0x150, 0x00F4B0FF, 0x80000011)}},
    {"SetMailBoxOffsetData",
     [](u32*) { SetMailBoxOffsetData(0, 0x7E0); },
     kUntouched,
     {MsrWrite(0x150, 0, 0x80000010), MsrRead(0x150, 0x00FFFFFF, 0),
      MsrWrite(0x150, 0xFC1FFFFF, 0x80000011)}},
};

class OcMailboxLockRuleTest : public LibraryFixture {
protected:
    // The core counts and the mailbox and register replies that the requests
    // of kRequests read.
    void ScriptRegisters() {
        machine.SetMsr(0x35, (4u << 16) | 8u, 0);
        os.SetCpuid(0x80000008, 0, {0, 0, 7, 0});
        machine.SetMailboxReply(0x1C, 0, 0x1234562F);
        machine.SetMailboxReply(0x10, 0, 0x00FFFFFF);
        machine.SetMailboxReply(0x18, 0, 0x2);
        machine.SetMsr(0x620, 0xFFFFFFA7, 0x9);
    }
};

TEST_F(OcMailboxLockRuleTest, EveryMailboxRequestOfEveryModelWaitsByTheRule) {
    os.CreateMutex(kMutexName);
    ScriptRegisters();
    for (const Machine& m : kMachines) {
        SCOPED_TRACE(m.name);
        machine.SetPci(0, 0, 0, 0, m.hostBridge);
        os.SetCpuid(1, 0, {m.eax1, 0, 0, 0});
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        ASSERT_TRUE(m.isExpectedClass(CurrentModel()));
        for (const LockCase& c : kLockCases) {
            SCOPED_TRACE(c.what);
            for (const Request& r : kRequests) {
                SCOPED_TRACE(r.name);
                // The last register value the model read has a ratio of 0x2A
                // and switch value 2 in its low byte; a skipped getter must
                // show neither.
                machine.SetMsr(0x19C, 0x0000002A, 0);
                u32 temperature = 0;
                GetCPUCoreTemp(&temperature);
                machine.ClearAccesses();
                os.ScriptWaits(c.waits);
                const size_t waitsBefore = os.WaitTimeouts().size();
                const int releasesBefore = os.MutexReleases();

                u32 out = kUntouched;
                r.run(&out);

                const std::vector<u32> waits(os.WaitTimeouts().begin() + waitsBefore,
                                             os.WaitTimeouts().end());
                EXPECT_EQ(waits, c.timeouts);
                EXPECT_EQ(os.MutexReleases() - releasesBefore, c.releases);
                if (c.runs) {
                    EXPECT_EQ(machine.Accesses(), r.ranAccesses) << machine.Dump();
                    EXPECT_EQ(out, r.ranValue);
                } else {
                    EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
                    EXPECT_EQ(out, r.ranValue == kUntouched ? kUntouched : 0u);
                }
            }
        }
        CPURelease();
    }
}

// The mailbox mutex did not exist when the model was built; another program
// creates it later. Until then every request tries the open once and runs
// unlocked; the first request after that opens it and waits for it, and every
// later one waits for the handle it kept, which the release closes once.
TEST_F(OcMailboxLockRuleTest, AMutexCreatedAfterStartUpIsOpenedAtTheNextRequestAndKept) {
    ScriptRegisters();
    machine.SetHook([&](const sim::Access&) { os.Log("access"); });
    const std::string open = fake::kMutexOpenCall;
    const struct {
        const char* what;
        bool createsMutex; // before the first request of this stage
        bool absent;
    } stages[] = {
        {"still absent", false, true}, {"created since", true, false}, {"kept", false, false}};
    for (const Machine& m : kMachines) {
        SCOPED_TRACE(m.name);
        os.RemoveMutex(kMutexName);
        machine.SetPci(0, 0, 0, 0, m.hostBridge);
        os.SetCpuid(1, 0, {m.eax1, 0, 0, 0});
        os.ClearCalls();
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        ASSERT_TRUE(m.isExpectedClass(CurrentModel()));
        EXPECT_EQ(os.CallsStartingWith("OpenMutex"), std::vector<std::string>{open});
        for (const auto& stage : stages) {
            SCOPED_TRACE(stage.what);
            if (stage.createsMutex) {
                os.CreateMutex(kMutexName);
            }
            for (const Request& r : kRequests) {
                SCOPED_TRACE(r.name);
                machine.ClearAccesses();
                os.ClearCalls();
                u32 out = kUntouched;
                r.run(&out);

                // Only the first request after the mutex appeared opens it.
                std::vector<std::string> expected;
                if (stage.absent || (stage.createsMutex && &r == &kRequests[0])) {
                    expected.push_back(open);
                }
                if (!stage.absent) {
                    expected.push_back("Wait(5)");
                }
                // The mailbox accesses inside the sequence, the read of the
                // ring ratio register after it.
                size_t after = 0;
                for (const sim::Access& a : r.ranAccesses) {
                    if (a.address == sim::kOcMailboxMsr) {
                        expected.push_back("access");
                    } else {
                        ++after;
                    }
                }
                if (!stage.absent) {
                    expected.push_back("ReleaseMutex");
                }
                expected.insert(expected.end(), after, "access");
                EXPECT_EQ(os.Calls(), expected);
                EXPECT_EQ(machine.Accesses(), r.ranAccesses) << machine.Dump();
                EXPECT_EQ(out, r.ranValue);
            }
        }
        os.ClearCalls();
        CPURelease();
        EXPECT_EQ(os.CallsStartingWith("CloseHandle"), std::vector<std::string>{"CloseHandle"});
    }
}

} // namespace
