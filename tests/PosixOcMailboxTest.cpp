// The mailbox lock rule against the real backend's named mutex, held by
// another process of ours.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/posix/PosixNamedMutexHost.h"
#include "platform/posix/PosixOs.h"
#include "support/PosixChild.h"
#include "support/SimMachine.h"
#include "support/TestModel.h"

using platform::Handle;
using platform::PosixOs;
using platform::WaitResult;
using testing_support::BaseModel;
using testing_support::ExitCodeOf;
using testing_support::ForkedChild;
using testing_support::Pipe;
using testing_support::Receive;
using testing_support::Send;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The mutex name is the library's own, one for the whole machine: the tests
// that create it take a file lock first, so that no two of them (from this
// or another build of the suite) run at once.
class PosixOcMailbox : public ::testing::Test {
protected:
    void SetUp() override {
        m_lockFd = open("/tmp/quenmar-oc-mailbox-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(m_lockFd, 0);
        ASSERT_EQ(flock(m_lockFd, LOCK_EX), 0);
        platform::RemoveNamedMutex(OC_MAILBOX_MUTEX_NAME); // left over by a crashed run
        ASSERT_TRUE(platform::CreateNamedMutex(OC_MAILBOX_MUTEX_NAME));
        machine.SetMailboxReply(0x10, 0, 0xFC012345);
    }
    void TearDown() override {
        platform::RemoveNamedMutex(OC_MAILBOX_MUTEX_NAME);
        if (m_lockFd >= 0) {
            close(m_lockFd);
        }
    }

    // The request made while the other process plays its part; the time
    // it took.
    milliseconds Request(BaseModel& cpu, u32& offset) {
        const auto start = Clock::now();
        cpu.GetMailBoxOffsetData(0, &offset);
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    }

    // Whether another process obtains the mailbox mutex within 100 ms (and
    // then releases it).
    static bool ObtainableElsewhere() {
        const pid_t child = fork();
        if (child == 0) {
            PosixOs os;
            Handle h = os.OpenMutex(OC_MAILBOX_MUTEX_NAME).handle;
            const bool got = h != nullptr && os.WaitForSingleObject(h, 100) == WaitResult::Signaled;
            _exit(got && os.ReleaseMutex(h) ? 0 : 1);
        }
        return ExitCodeOf(child) == 0;
    }

    sim::SimMachine machine;
    int m_lockFd = -1;
};

TEST_F(PosixOcMailbox, RequestWaitsForTheHolderInAnotherProcessThenProceeds) {
    Pipe held, go;
    ForkedChild child;
    if (child.InChild()) {
        PosixOs os;
        Handle h = os.OpenMutex(OC_MAILBOX_MUTEX_NAME).handle;
        if (h == nullptr || os.WaitForSingleObject(h, 1000) != WaitResult::Signaled) {
            _exit(1);
        }
        Send(held.WriteEnd());
        Receive(go.ReadEnd());
        std::this_thread::sleep_for(milliseconds(300));
        _exit(os.ReleaseMutex(h) ? 0 : 2);
    }
    ASSERT_TRUE(Receive(held.ReadEnd()));
    BaseModel cpu(machine.Table());
    ASSERT_NE(cpu.m_ocMailboxMutex, nullptr);

    Send(go.WriteEnd());
    u32 offset = 0;
    const milliseconds took = Request(cpu, offset);
    EXPECT_EQ(child.ExitCode(), 0);
    // Past the first 5 ms wait, within the second one.
    EXPECT_GE(took.count(), 250);
    EXPECT_LT(took.count(), 2995);
    EXPECT_EQ(offset, 0x7E0u);
    EXPECT_EQ(machine.MailboxRequests().size(), 1u);
    EXPECT_TRUE(ObtainableElsewhere()) << "the request released the mutex";
}

TEST_F(PosixOcMailbox, AMutexCreatedAfterStartUpByAnotherProcessIsWaitedFor) {
    ASSERT_TRUE(platform::RemoveNamedMutex(OC_MAILBOX_MUTEX_NAME));
    BaseModel cpu(machine.Table());
    ASSERT_EQ(cpu.m_ocMailboxMutex, nullptr);
    u32 offset = 0;
    Request(cpu, offset); // still absent: runs unlocked
    EXPECT_EQ(cpu.m_ocMailboxMutex, nullptr);
    ASSERT_EQ(machine.MailboxRequests().size(), 1u);

    Pipe held, go;
    const pid_t child = fork();
    if (child == 0) {
        PosixOs os;
        if (!platform::CreateNamedMutex(OC_MAILBOX_MUTEX_NAME)) {
            _exit(1);
        }
        Handle h = os.OpenMutex(OC_MAILBOX_MUTEX_NAME).handle;
        if (h == nullptr || os.WaitForSingleObject(h, 1000) != WaitResult::Signaled) {
            _exit(2);
        }
        Send(held.WriteEnd());
        Receive(go.ReadEnd());
        std::this_thread::sleep_for(milliseconds(300));
        _exit(os.ReleaseMutex(h) ? 0 : 3);
    }
    ASSERT_TRUE(Receive(held.ReadEnd()));
    Send(go.WriteEnd());
    offset = 0;
    const milliseconds took = Request(cpu, offset);
    EXPECT_EQ(ExitCodeOf(child), 0);
    EXPECT_GE(took.count(), 250);
    EXPECT_LT(took.count(), 2995);
    EXPECT_EQ(offset, 0x7E0u);
    EXPECT_EQ(machine.MailboxRequests().size(), 2u);
    // Kept for the model's life, and released after the sequence.
    EXPECT_NE(cpu.m_ocMailboxMutex, nullptr);
    EXPECT_TRUE(ObtainableElsewhere()) << "the request released the mutex";
}

TEST_F(PosixOcMailbox, HolderThatExitsWithoutReleasingLeavesItAbandonedAndTheRequestProceeds) {
    SKIP_UNDER_TSAN();
    const pid_t child = fork();
    if (child == 0) {
        PosixOs os;
        Handle h = os.OpenMutex(OC_MAILBOX_MUTEX_NAME).handle;
        _exit(h != nullptr && os.WaitForSingleObject(h, 1000) == WaitResult::Signaled ? 0 : 1);
    }
    ASSERT_EQ(ExitCodeOf(child), 0);

    // The first wait finds it abandoned and gives that ownership back before
    // waiting once more.
    BaseModel cpu(machine.Table());
    ASSERT_NE(cpu.m_ocMailboxMutex, nullptr);
    u32 offset = 0;
    const milliseconds took = Request(cpu, offset);
    EXPECT_LT(took.count(), 1000);
    EXPECT_EQ(offset, 0x7E0u);
    EXPECT_EQ(machine.MailboxRequests().size(), 1u);
    EXPECT_TRUE(ObtainableElsewhere()) << "both ownerships were given back";
}

} // namespace
