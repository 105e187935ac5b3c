// The posix backend's named mutex against other processes and threads.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "platform/posix/PosixNamedMutex.h"
#include "platform/posix/PosixNamedMutexHost.h"
#include "platform/posix/PosixOs.h"
#include "platform/posix/PosixSharedMutex.h"
#include "support/PosixChild.h"

using platform::Handle;
using platform::MutexOpenResult;
using platform::PosixOs;
using platform::WaitResult;
using testing_support::ForkedChild;
using testing_support::Pipe;
using testing_support::Receive;
using testing_support::RunInChild;
using testing_support::Send;

namespace {

// Seconds added to the wall clock as this test program reads it; 0 except
// while a test plays a change of the system time.
std::atomic<time_t> g_wallClockShift{0};

} // namespace

// The program's clock_gettime: the C library's, with the wall clock moved by
// g_wallClockShift. Every other clock reads as it is.
extern "C" int clock_gettime(clockid_t clock, timespec* ts) noexcept {
    using Real = int (*)(clockid_t, timespec*);
    // RTLD_NEXT finds the next definition after this one, the C library's; a plain call by name
    // would end up here again and recurse. The static is initialised once, even with several
    // threads calling.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int rc = real(clock, ts);
    if (rc == 0 && clock == CLOCK_REALTIME) {
        ts->tv_sec += g_wallClockShift.load();
    }
    return rc;
}

namespace {

// A mutex name of this test process, removed at the end of the test.
class NamedMutexTest : public ::testing::Test {
protected:
    // A shared memory object outlives the process that made it, so a name left behind would stay
    // on the machine. Where a test created nothing or removed the name itself, this does nothing.
    void TearDown() override { platform::RemoveNamedMutex(m_name); }

    // The process id keeps parallel runs apart, and the clock reading keeps the tests of one run
    // apart.
    const std::wstring m_name =
        L"Global\\QuenmarTest_" + std::to_wstring(getpid()) + L"_" +
        std::to_wstring(std::chrono::steady_clock::now().time_since_epoch().count());
    PosixOs m_os;
};

// What a wait of another process of ours on the named mutex gives.
WaitResult WaitInAnotherProcess(const std::wstring& name, uint32_t timeoutMs) {
    // The wait result travels back as the child's exit code, with 100 set aside for a failed open.
    // The child never releases: if it obtains the mutex, it exits as the owner and leaves it
    // abandoned. Callers that expect a Timeout leave the mutex as it was.
    const int code = RunInChild([&] {
        PosixOs os;
        Handle h = os.OpenMutex(name).handle;
        return h == nullptr ? 100 : static_cast<int>(os.WaitForSingleObject(h, timeoutMs));
    });
    EXPECT_NE(code, 100) << "the other process could not open the mutex";
    return static_cast<WaitResult>(code);
}

TEST_F(NamedMutexTest, AbsentMutexOpensAsNone) {
    const platform::MutexOpening opening = m_os.OpenMutex(m_name);
    EXPECT_EQ(opening.handle, nullptr);
    EXPECT_EQ(opening.result, MutexOpenResult::Absent);
}

// Walks through the stages in which another process may be caught creating the mutex: the name
// exists with size 0, then with full size but still all zero. Both count as Absent, not as
// Refused, yet the name is already taken for a new creation.
TEST_F(NamedMutexTest, ObjectNotYetInitialisedOpensAsNone) {
    const std::string shmName = platform::PosixSharedMutexName(m_name);
    const int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    platform::MutexOpening opening = m_os.OpenMutex(m_name);
    EXPECT_EQ(opening.handle, nullptr) << "an object not yet sized";
    EXPECT_EQ(opening.result, MutexOpenResult::Absent);
    ASSERT_EQ(ftruncate(fd, sizeof(platform::PosixSharedMutex)), 0);
    close(fd);
    opening = m_os.OpenMutex(m_name);
    EXPECT_EQ(opening.handle, nullptr) << "an object sized but not marked initialised";
    EXPECT_EQ(opening.result, MutexOpenResult::Absent);
    EXPECT_FALSE(platform::CreateNamedMutex(m_name)) << "the name is taken";
}

// Creates a valid mutex and then raises its version through a mapping of its own. The result must
// be Refused and not Absent: the mailbox code runs unlocked when there is no mutex, but must not
// when there is one it cannot use.
TEST_F(NamedMutexTest, AMutexOfAnotherLayoutIsRefused) {
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    const std::string shmName = platform::PosixSharedMutexName(m_name);
    const int fd = shm_open(shmName.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // MAP_SHARED is needed for the new version to reach the object; a private mapping would change
    // just this process's copy. The mapping stays valid after the descriptor is closed.
    void* memory = mmap(nullptr, sizeof(platform::PosixSharedMutex), PROT_READ | PROT_WRITE,
                        MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(memory, MAP_FAILED);
    static_cast<platform::PosixSharedMutex*>(memory)->version =
        platform::PosixSharedMutex::VERSION + 1;
    munmap(memory, sizeof(platform::PosixSharedMutex));
    const platform::MutexOpening opening = m_os.OpenMutex(m_name);
    EXPECT_EQ(opening.handle, nullptr);
    EXPECT_EQ(opening.result, MutexOpenResult::Refused);
}

// The creating child has already exited when the mutex is opened here, so the mutex does not
// depend on its creator being alive.
TEST_F(NamedMutexTest, MutexCreatedByAnotherProcessIsOpenedAndObtained) {
    ASSERT_EQ(RunInChild([&] { return platform::CreateNamedMutex(m_name) ? 0 : 1; }), 0);
    EXPECT_FALSE(platform::CreateNamedMutex(m_name)) << "created exclusively";

    Handle h = m_os.OpenMutex(m_name).handle;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(m_os.WaitForSingleObject(h, 5), WaitResult::Signaled);
    EXPECT_TRUE(m_os.ReleaseMutex(h));
    EXPECT_FALSE(m_os.ReleaseMutex(h)) << "no longer the owner";
    m_os.CloseHandle(h);
}

TEST_F(NamedMutexTest, HolderInAnotherProcessMakesWaitTimeOutUntilReleased) {
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    // Two pipes set the order: the child reports on `held` once it owns the mutex, then blocks on
    // `release` until the parent has made its checks.
    Pipe held;
    Pipe release;
    ForkedChild child;
    if (child.InChild()) {
        PosixOs os;
        Handle h = os.OpenMutex(m_name).handle;
        if (h == nullptr || os.WaitForSingleObject(h, 1000) != WaitResult::Signaled) {
            // _exit ends the child without running the test program's exit handlers, which belong
            // to the parent.
            _exit(1);
        }
        Send(held.WriteEnd());
        Receive(release.ReadEnd());
        _exit(os.ReleaseMutex(h) ? 0 : 2);
    }
    ASSERT_TRUE(Receive(held.ReadEnd()));

    Handle h = m_os.OpenMutex(m_name).handle;
    ASSERT_NE(h, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_os.WaitForSingleObject(h, 50), WaitResult::Timeout);
    // A few milliseconds less than the timeout are allowed for, so coarse timing does not fail the
    // test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    // A timeout of 0 asks once and returns without blocking.
    EXPECT_EQ(m_os.WaitForSingleObject(h, 0), WaitResult::Timeout);
    EXPECT_FALSE(m_os.ReleaseMutex(h)) << "owned by the other process";

    Send(release.WriteEnd());
    // The child may not have released yet when this wait begins, hence the long timeout.
    EXPECT_EQ(m_os.WaitForSingleObject(h, 5000), WaitResult::Signaled);
    // Exit code 0 means that the child's own release succeeded; 2 would mean that it had lost
    // ownership.
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_TRUE(m_os.ReleaseMutex(h));
    m_os.CloseHandle(h);
}

TEST_F(NamedMutexTest, HolderThatExitsWithoutReleasingLeavesItAbandonedToTheWaiter) {
    SKIP_UNDER_TSAN();
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    // The holder exits without releasing.
    ASSERT_EQ(WaitInAnotherProcess(m_name, 1000), WaitResult::Signaled);

    Handle h = m_os.OpenMutex(m_name).handle;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(m_os.WaitForSingleObject(h, 5), WaitResult::Abandoned);
    // The waiter owns it now: another process cannot obtain it...
    EXPECT_EQ(WaitInAnotherProcess(m_name, 20), WaitResult::Timeout);
    // ...until it releases; the mutex is then an ordinary one again.
    EXPECT_TRUE(m_os.ReleaseMutex(h));
    EXPECT_EQ(m_os.WaitForSingleObject(h, 5), WaitResult::Signaled);
    EXPECT_TRUE(m_os.ReleaseMutex(h));
    m_os.CloseHandle(h);
}

// Two waits by the owner need two releases. After the first one the mutex must still be closed to
// others, which a separate process checks. A third release fails, as nothing is owned any more.
TEST_F(NamedMutexTest, OwnershipBelongsToTheThreadAndNests) {
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    Handle h = m_os.OpenMutex(m_name).handle;
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(m_os.WaitForSingleObject(h, 5), WaitResult::Signaled);
    ASSERT_EQ(m_os.WaitForSingleObject(h, 5), WaitResult::Signaled) << "recursive for its owner";

    // Both start at the opposite of what is expected, so a thread that failed to store its results
    // would be noticed.
    WaitResult otherWait = WaitResult::Signaled;
    bool otherRelease = true;
    std::thread([&] {
        otherRelease = m_os.ReleaseMutex(h);
        otherWait = m_os.WaitForSingleObject(h, 10);
    }).join();
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherWait, WaitResult::Timeout);

    EXPECT_TRUE(m_os.ReleaseMutex(h));
    EXPECT_EQ(WaitInAnotherProcess(m_name, 10), WaitResult::Timeout) << "still held once";
    EXPECT_TRUE(m_os.ReleaseMutex(h));
    EXPECT_FALSE(m_os.ReleaseMutex(h));
    m_os.CloseHandle(h);
}

// Abandonment follows the owning thread, not the process: the thread ends, the process lives on,
// and the next waiter is told all the same. Ownership passes to that waiter, so its release
// succeeds.
TEST_F(NamedMutexTest, ThreadThatEndsOwningItLeavesItAbandoned) {
    SKIP_UNDER_TSAN();
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    Handle h = m_os.OpenMutex(m_name).handle;
    ASSERT_NE(h, nullptr);
    WaitResult threadWait = WaitResult::Failed;
    std::thread([&] { threadWait = m_os.WaitForSingleObject(h, 5); }).join();
    ASSERT_EQ(threadWait, WaitResult::Signaled);
    EXPECT_EQ(m_os.WaitForSingleObject(h, 5), WaitResult::Abandoned);
    EXPECT_TRUE(m_os.ReleaseMutex(h));
    m_os.CloseHandle(h);
}

// A wait lasts its timeout whatever the wall clock says: the system time set
// back by an hour neither ends it at once nor (the other way) makes it an
// hour longer.
TEST_F(NamedMutexTest, ATimedWaitIsNotMovedByTheWallClock) {
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    Handle h = m_os.OpenMutex(m_name).handle;
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(m_os.WaitForSingleObject(h, 5), WaitResult::Signaled);

    WaitResult otherWait = WaitResult::Signaled;
    std::chrono::steady_clock::duration waited{};
    // The wait needs a thread of its own, because the owner's would nest and succeed at once.
    std::thread([&] {
        // With the clock set back an hour, a deadline computed from wall time would already lie an
        // hour in the past for a kernel that sees the real time, and the wait would end at once.
        // steady_clock is not shifted and measures the true length.
        g_wallClockShift = -3600;
        const auto start = std::chrono::steady_clock::now();
        otherWait = m_os.WaitForSingleObject(h, 200);
        waited = std::chrono::steady_clock::now() - start;
        g_wallClockShift = 0;
    }).join();
    EXPECT_EQ(otherWait, WaitResult::Timeout);
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    // Far above 200 ms for a slow machine, but well below the hour that a shifted deadline could
    // add.
    EXPECT_LT(waited, std::chrono::seconds(60));

    EXPECT_TRUE(m_os.ReleaseMutex(h));
    m_os.CloseHandle(h);
}

// A handle is a way to reach the mutex, and ownership belongs to the thread. So what was obtained
// through `first` can be released through `second` after `first` is closed. Closed and null
// handles make a wait fail and a release return false, and closing null does no harm.
TEST_F(NamedMutexTest, HandlesAreIndependentAndClosedHandlesFail) {
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    Handle first = m_os.OpenMutex(m_name).handle;
    Handle second = m_os.OpenMutex(m_name).handle;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    ASSERT_EQ(m_os.WaitForSingleObject(first, 5), WaitResult::Signaled);
    m_os.CloseHandle(first);
    EXPECT_EQ(m_os.WaitForSingleObject(first, 5), WaitResult::Failed);
    EXPECT_FALSE(m_os.ReleaseMutex(first));
    // Closing a handle does not give up ownership; the other handle still
    // reaches the same mutex.
    EXPECT_EQ(WaitInAnotherProcess(m_name, 10), WaitResult::Timeout);
    EXPECT_TRUE(m_os.ReleaseMutex(second));
    m_os.CloseHandle(second);

    EXPECT_EQ(m_os.WaitForSingleObject(nullptr, 5), WaitResult::Failed);
    EXPECT_FALSE(m_os.ReleaseMutex(nullptr));
    m_os.CloseHandle(nullptr);
}

// Removing takes away the name alone. The memory lives on while it is mapped, so a handle opened
// earlier keeps working, while a new open finds nothing.
TEST_F(NamedMutexTest, RemovedNameOpensAsNoneWhileOpenHandlesWork) {
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    Handle h = m_os.OpenMutex(m_name).handle;
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(platform::RemoveNamedMutex(m_name));
    EXPECT_FALSE(platform::RemoveNamedMutex(m_name));
    EXPECT_EQ(m_os.OpenMutex(m_name).handle, nullptr);
    EXPECT_EQ(m_os.WaitForSingleObject(h, 5), WaitResult::Signaled);
    EXPECT_TRUE(m_os.ReleaseMutex(h));
    m_os.CloseHandle(h);
}

// The counts by which the test programs tell that a test left a handle open
// or a mutex owned.
TEST_F(NamedMutexTest, OpenHandlesAndMutexesOwnedByTheThreadAreCounted) {
    using platform::PosixNamedMutex;
    ASSERT_TRUE(platform::CreateNamedMutex(m_name));
    // Counts are compared with these starting values, so handles or mutexes held elsewhere in the
    // process do not disturb the test.
    const size_t handles = PosixNamedMutex::OpenHandles();
    const size_t owned = PosixNamedMutex::OwnedByThisThread();
    Handle first = m_os.OpenMutex(m_name).handle;
    Handle second = m_os.OpenMutex(m_name).handle;
    EXPECT_EQ(PosixNamedMutex::OpenHandles(), handles + 2);
    ASSERT_EQ(m_os.WaitForSingleObject(first, 5), WaitResult::Signaled);
    ASSERT_EQ(m_os.WaitForSingleObject(second, 5), WaitResult::Signaled);
    // Two waits through two handles reach the same mutex, so it counts once, and goes on counting
    // until the second release.
    EXPECT_EQ(PosixNamedMutex::OwnedByThisThread(), owned + 1) << "one mutex, owned twice";
    // 99 is a value the count cannot plausibly have; the 0 must come from the other thread, which
    // owns nothing.
    size_t ownedByOther = 99;
    std::thread([&] { ownedByOther = PosixNamedMutex::OwnedByThisThread(); }).join();
    EXPECT_EQ(ownedByOther, 0u);

    EXPECT_TRUE(m_os.ReleaseMutex(first));
    EXPECT_EQ(PosixNamedMutex::OwnedByThisThread(), owned + 1);
    EXPECT_TRUE(m_os.ReleaseMutex(second));
    EXPECT_EQ(PosixNamedMutex::OwnedByThisThread(), owned);
    m_os.CloseHandle(first);
    m_os.CloseHandle(second);
    EXPECT_EQ(PosixNamedMutex::OpenHandles(), handles);
}

// A backslash becomes `+`, and other characters that need it are written as % and the hex of their
// UTF-8 bytes, so U+00E9 gives %C3%A9. `+` and `%` are escaped themselves; otherwise `a\b` and
// `a+b` would share one object.
TEST(NamedMutexName, MapsEveryNameToItsOwnSharedMemoryName) {
    using platform::PosixSharedMutexName;
    EXPECT_EQ(PosixSharedMutexName(L"Global\\Access_Intel_OC_Mailbox"),
              "/quenmar-mutex-Global+Access_Intel_OC_Mailbox");
    EXPECT_EQ(PosixSharedMutexName(L"a/b c"), "/quenmar-mutex-a%2Fb%20c");
    EXPECT_EQ(PosixSharedMutexName(L"a+b%"), "/quenmar-mutex-a%2Bb%25");
    EXPECT_EQ(PosixSharedMutexName(L"\u00e9"), "/quenmar-mutex-%C3%A9");
    EXPECT_NE(PosixSharedMutexName(L"a\\b"), PosixSharedMutexName(L"a+b"));
    EXPECT_EQ(PosixSharedMutexName(L""), "");
    // 300 characters are more than a shared memory name can hold, which is 255 on Linux. Cutting
    // the name short could make two mutexes one, so there is no mapped name and the open below
    // gives no handle.
    EXPECT_EQ(PosixSharedMutexName(std::wstring(300, L'x')), "");
    EXPECT_EQ(PosixOs().OpenMutex(std::wstring(300, L'x')).handle, nullptr);
    EXPECT_EQ(PosixOs().OpenMutex(L"").handle, nullptr);
}

} // namespace
