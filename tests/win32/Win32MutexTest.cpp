// The Win32 backend's named mutex against the system's own: opened, never
// created, with the rights to wait and release and without inheritance, an
// absent mutex told from one that cannot be opened; waits that time out
// while another thread holds it, succeed once it is released, and report an
// abandoned mutex when its holder ends without releasing it.
#include <windows.h>

#include <gtest/gtest.h>

#include <sddl.h>

#include <thread>

#include "platform/Os.h"
#include "win32/Win32TestNames.h"

using platform::WaitResult;
using win32_tests::UniqueName;

namespace {

platform::Os& RealOs() {
    return platform::DefaultOs();
}

// A thread that opens the mutex by name, as another user of the mailbox
// would, takes it, and holds it until told to let go; it then releases it,
// or ends without releasing it when `abandon` is set.
class Holder {
public:
    Holder(const std::wstring& name, bool abandon)
        : m_taken(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_letGo(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread([this, name, abandon] {
              HANDLE mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
              if (mutex != nullptr && ::WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0) {
                  ::SetEvent(m_taken);
                  ::WaitForSingleObject(m_letGo, INFINITE);
                  if (!abandon) {
                      ::ReleaseMutex(mutex);
                  }
              }
              if (mutex != nullptr) {
                  ::CloseHandle(mutex);
              }
              ::SetEvent(m_taken);
          }) {
        EXPECT_EQ(::WaitForSingleObject(m_taken, 5000), WAIT_OBJECT_0);
    }
    ~Holder() {
        Join();
        ::CloseHandle(m_taken);
        ::CloseHandle(m_letGo);
    }
    void LetGo() { ::SetEvent(m_letGo); }
    void Join() {
        LetGo();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    HANDLE m_taken;
    HANDLE m_letGo;
    std::thread m_thread;
};

// The mutex as another program creates it.
class CreatedMutex {
public:
    explicit CreatedMutex(const std::wstring& name)
        : handle(::CreateMutexW(nullptr, FALSE, name.c_str())) {
        EXPECT_NE(handle, nullptr);
    }
    ~CreatedMutex() { ::CloseHandle(handle); }
    HANDLE handle;
};

TEST(Win32MutexTest, AnAbsentMutexIsNotCreated) {
    const std::wstring name = UniqueName(L"Global\\QuenmarAbsent_");
    const platform::MutexOpening opening = RealOs().OpenMutex(name);
    EXPECT_EQ(opening.handle, nullptr);
    EXPECT_EQ(opening.result, platform::MutexOpenResult::Absent);
    EXPECT_EQ(::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// What the open makes of a mutex that grants this program less than full
// access (given in SDDL), and of a name that belongs to an object of another
// kind.
TEST(Win32MutexTest, OnlyTheWaitAndReleaseRightsAreAskedFor) {
    struct Case {
        const char* what;
        const wchar_t* sddl; // null: an event of that name, not a mutex
        platform::MutexOpenResult result;
    };
    const Case cases[] = {
        {"wait and release granted, the rest denied", L"D:(D;;0x000D0000;;;WD)(A;;0x00100001;;;WD)",
         platform::MutexOpenResult::Opened},
        {"nothing granted", L"D:", platform::MutexOpenResult::Refused},
        {"wait only", L"D:(A;;0x00100000;;;WD)", platform::MutexOpenResult::Refused},
        {"an event of that name", nullptr, platform::MutexOpenResult::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring name = UniqueName(L"Global\\QuenmarRights_");
        HANDLE object = nullptr;
        if (c.sddl == nullptr) {
            object = ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        } else {
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                c.sddl, SDDL_REVISION_1, &descriptor, nullptr));
            SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
            object = ::CreateMutexW(&attributes, FALSE, name.c_str());
            ::LocalFree(descriptor);
        }
        ASSERT_NE(object, nullptr);
        const platform::MutexOpening opening = RealOs().OpenMutex(name);
        EXPECT_EQ(opening.result, c.result);
        EXPECT_EQ(opening.handle != nullptr, c.result == platform::MutexOpenResult::Opened);
        if (opening.handle != nullptr) {
            EXPECT_EQ(RealOs().WaitForSingleObject(opening.handle, 0), WaitResult::Signaled);
            EXPECT_TRUE(RealOs().ReleaseMutex(opening.handle));
            RealOs().CloseHandle(opening.handle);
        }
        ::CloseHandle(object);
    }
}

TEST(Win32MutexTest, AnotherProgramsMutexOpensWithoutInheritance) {
    for (const wchar_t* ns : {L"Global\\QuenmarOpen_", L"Local\\QuenmarOpen_"}) {
        const std::wstring name = UniqueName(ns);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        CreatedMutex created(name);
        platform::Handle mutex = RealOs().OpenMutex(name).handle;
        ASSERT_NE(mutex, nullptr);
        DWORD flags = 0xFFFFFFFF;
        ASSERT_TRUE(::GetHandleInformation(mutex, &flags));
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
        // Waiting needs SYNCHRONIZE, releasing MUTEX_MODIFY_STATE.
        EXPECT_EQ(RealOs().WaitForSingleObject(mutex, 0), WaitResult::Signaled);
        EXPECT_TRUE(RealOs().ReleaseMutex(mutex));
        RealOs().CloseHandle(mutex);
    }
}

TEST(Win32MutexTest, AWaitTimesOutWhileHeldAndSucceedsOnceReleased) {
    const std::wstring name = UniqueName(L"Global\\QuenmarHeld_");
    CreatedMutex created(name);
    platform::Handle mutex = RealOs().OpenMutex(name).handle;
    ASSERT_NE(mutex, nullptr);
    Holder holder(name, false);

    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(RealOs().WaitForSingleObject(mutex, 5), WaitResult::Timeout);
    std::thread release([&holder] {
        ::Sleep(200);
        holder.LetGo();
    });
    EXPECT_EQ(RealOs().WaitForSingleObject(mutex, 3000), WaitResult::Signaled);
    EXPECT_GE(::GetTickCount64() - start, 150u);
    EXPECT_TRUE(RealOs().ReleaseMutex(mutex));
    release.join();
    holder.Join();
    RealOs().CloseHandle(mutex);
}

TEST(Win32MutexTest, AHolderThatEndsWithoutReleasingLeavesItAbandoned) {
    const std::wstring name = UniqueName(L"Global\\QuenmarAbandoned_");
    CreatedMutex created(name);
    platform::Handle mutex = RealOs().OpenMutex(name).handle;
    ASSERT_NE(mutex, nullptr);
    {
        Holder holder(name, true);
        holder.Join();
    }
    // The abandoned wait hands over ownership: give it back, then the mutex
    // is an ordinary free mutex again.
    EXPECT_EQ(RealOs().WaitForSingleObject(mutex, 5), WaitResult::Abandoned);
    EXPECT_TRUE(RealOs().ReleaseMutex(mutex));
    EXPECT_EQ(RealOs().WaitForSingleObject(mutex, 0), WaitResult::Signaled);
    EXPECT_TRUE(RealOs().ReleaseMutex(mutex));
    RealOs().CloseHandle(mutex);
}

TEST(Win32MutexTest, FailuresAreReportedAsSuch) {
    EXPECT_EQ(RealOs().WaitForSingleObject(nullptr, 0), WaitResult::Failed);
    const std::wstring name = UniqueName(L"Local\\QuenmarNotOwned_");
    CreatedMutex created(name);
    platform::Handle mutex = RealOs().OpenMutex(name).handle;
    ASSERT_NE(mutex, nullptr);
    // Not owned by this thread.
    EXPECT_FALSE(RealOs().ReleaseMutex(mutex));
    RealOs().CloseHandle(mutex);
    RealOs().CloseHandle(nullptr);
}

} // namespace
