// A host program: loads quenmar.dll with LoadLibrary, finds its exports by
// name and by ordinal, and drives it with a simulated machine. The mailbox
// tests create the library's mailbox mutex as another program would and hold
// it from a thread of their own.
#include <windows.h>

#include <gtest/gtest.h>

#include <objbase.h>
#include <oleauto.h>
#include <sddl.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "ExportNames.h"
#include "quenmar.h"
#include "support/SimMachine.h"
#include "support/TempDir.h"
#include "win32/Win32TestNames.h"

namespace {

constexpr wchar_t kMailboxMutex[] = L"Global\\Access_Intel_OC_Mailbox";
constexpr uint32_t INTEL_HOST_BRIDGE = 0x3E308086;
constexpr uint32_t MSR_THERM_STATUS = 0x19C;

class Library {
    // Loaded before the exports below are looked up.
    HMODULE m_module = ::LoadLibraryW(L"quenmar.dll");

public:
    Library() = default;
    ~Library() {
        if (m_module != nullptr) {
            ::FreeLibrary(m_module);
        }
    }
    HMODULE Module() const { return m_module; }

    template <typename F> F* Get(const char* name) const {
        return reinterpret_cast<F*>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
    }

    decltype(&CPUInitialization) init = Get<decltype(CPUInitialization)>("CPUInitialization");
    decltype(&CPURelease) release = Get<decltype(CPURelease)>("CPURelease");
    decltype(&GetCPUInfo) info = Get<decltype(GetCPUInfo)>("GetCPUInfo");
    decltype(&GetCPUCoreTemp) coreTemp = Get<decltype(GetCPUCoreTemp)>("GetCPUCoreTemp");
    decltype(&GetMailBoxData) mailbox = Get<decltype(GetMailBoxData)>("GetMailBoxData");
};

class DllHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(lib.Module(), nullptr) << "quenmar.dll not loaded: " << ::GetLastError();
        machine.SetPci(0, 0, 0, 0, INTEL_HOST_BRIDGE);
        machine.SetMailboxReply(0x10, 0, 0x12345678);
    }

    // Mailbox requests seen so far: writes of MSR 0x150 with bit 31 of the
    // high half set.
    size_t MailboxWrites() const {
        size_t n = 0;
        for (const sim::Access& a : machine.AccessesOf(sim::Op::WriteMsr)) {
            n += a.address == sim::kOcMailboxMsr ? 1 : 0;
        }
        return n;
    }

    sim::SimMachine machine;
    Library lib;
};

TEST_F(DllHostTest, ExportsResolveByNameAndByOrdinal) {
    static_assert(std::size(win32_tests::kExportNames) == 44);
    for (size_t i = 0; i < std::size(win32_tests::kExportNames); ++i) {
        const char* name = win32_tests::kExportNames[i];
        SCOPED_TRACE(name);
        FARPROC byName = ::GetProcAddress(lib.Module(), name);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(::GetProcAddress(lib.Module(), MAKEINTRESOURCEA(i + 1)), byName);
    }
    EXPECT_EQ(::GetProcAddress(lib.Module(), MAKEINTRESOURCEA(45)), nullptr);
    EXPECT_EQ(::GetProcAddress(lib.Module(), "DllMain"), nullptr);
}

TEST_F(DllHostTest, ASimulatedMachineIsServedAndReleased) {
    ASSERT_EQ(lib.init(L"C:\\quenmar-no-map", machine.Table()), 1);
    machine.SetMsr(MSR_THERM_STATUS, 0x002A0000);
    uint32_t temp = 0;
    lib.coreTemp(&temp);
    EXPECT_EQ(temp, 0x2Au);

    uint32_t data = 0;
    lib.mailbox(0x10, 0, 1, &data);
    EXPECT_EQ(data, 0x12345678u);
    ASSERT_EQ(machine.MailboxRequests().size(), 1u);
    EXPECT_EQ(machine.MailboxRequests()[0].first, 0x80000010u);

    lib.release();
    EXPECT_EQ(machine.ReleaseCount(), 1);
    // After the release, requests leave their outputs alone.
    temp = 7;
    lib.coreTemp(&temp);
    EXPECT_EQ(temp, 7u);
}

TEST_F(DllHostTest, TextsAreBstrsThatTheHostFrees) {
    // A map file makes the library read the board's SMBIOS table.
    testing_support::TempDir dir("quenmar-host-");
    dir.Write("CCD_MB.xml", "<?xml version=\"1.0\"?>\n<Boards><CPU></CPU></Boards>\n");
    const std::wstring directory = dir.Wide();
    ASSERT_EQ(lib.init(directory.c_str(), machine.Table()), 1);
    for (int item = -1; item <= 13; ++item) {
        SCOPED_TRACE(item);
        BSTR text = nullptr;
        lib.info(&text, item);
        ASSERT_NE(text, nullptr);
        const UINT length = ::SysStringLen(text);
        EXPECT_EQ(::SysStringByteLen(text), length * 2);
        EXPECT_EQ(text[length], L'\0');
        if (item < 0 || item > 12) {
            EXPECT_EQ(length, 0u);
        }
        if (item == 12 && win32_tests::RunningUnderWine()) {
            // No cache instances: the device id is "Unknown!", so no L3 text.
            EXPECT_EQ(length, 0u) << std::string(text, text + length);
        }
        ::SysFreeString(text);
    }
    lib.release();
}

// --- COM stays the host's own ---

// A directory with a map file, so that initialisation reads the board's
// SMBIOS table through WMI.
class MapDirectory {
public:
    MapDirectory() : m_dir("quenmar-com-") {
        m_dir.Write("CCD_MB.xml", "<?xml version=\"1.0\"?>\n<Boards><CPU></CPU></Boards>\n");
        m_wide = m_dir.Wide();
    }
    const wchar_t* Path() const { return m_wide.c_str(); }

private:
    testing_support::TempDir m_dir;
    std::wstring m_wide;
};

// Runs `body` on a new thread, which starts without COM, and waits for it.
template <typename Body> void OnHostThread(Body body) {
    std::thread thread(body);
    thread.join();
}

TEST_F(DllHostTest, AThreadThatInitialisedTheLibraryCanStillChooseItsApartment) {
    MapDirectory dir;
    OnHostThread([&] {
        ASSERT_EQ(lib.init(dir.Path(), machine.Table()), 1);
        BSTR l3 = nullptr;
        lib.info(&l3, 12); // the cache-size query through WMI
        ::SysFreeString(l3);
        // No apartment of the library's is left on the thread.
        EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ::CoUninitialize();
        lib.release();
    });
}

TEST_F(DllHostTest, ReleaseFromAnotherThreadLeavesThatThreadsComInitialised) {
    MapDirectory dir;
    OnHostThread([&] { ASSERT_EQ(lib.init(dir.Path(), machine.Table()), 1); });
    OnHostThread([&] {
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        lib.release();
        EXPECT_EQ(machine.ReleaseCount(), 1);
        // Still initialised: a further initialisation only counts up.
        EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        ::CoUninitialize();
        ::CoUninitialize();
    });
}

// The library's mailbox mutex, created as another program does (with the
// access it grants given as a security descriptor in SDDL, or the default),
// and a thread that holds it.
class MailboxMutexTest : public DllHostTest {
protected:
    virtual const wchar_t* Sddl() const { return nullptr; }

    void SetUp() override {
        DllHostTest::SetUp();
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (Sddl() != nullptr) {
            ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                Sddl(), SDDL_REVISION_1, &descriptor, nullptr));
        }
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
        // A new object of our own: the mutex of the test program that ran
        // before (with a descriptor of its own) may outlive it for a moment.
        for (int attempt = 0; attempt < 100 && m_mutex == nullptr; ++attempt) {
            m_mutex =
                ::CreateMutexW(descriptor != nullptr ? &attributes : nullptr, FALSE, kMailboxMutex);
            if (m_mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
                ::CloseHandle(m_mutex);
                m_mutex = nullptr;
            }
            if (m_mutex == nullptr) {
                ::Sleep(50);
            }
        }
        ::LocalFree(descriptor);
        ASSERT_NE(m_mutex, nullptr);
        // The mutex exists before the model object opens it.
        ASSERT_EQ(lib.init(L"C:\\quenmar-no-map", machine.Table()), 1);
    }
    void TearDown() override {
        lib.release();
        if (m_holder.joinable()) {
            m_holder.join();
        }
        if (m_mutex != nullptr) {
            ::CloseHandle(m_mutex);
        }
    }

    // Takes the mutex on another thread and keeps it for `holdMs`; then
    // releases it or, with `abandon`, ends without releasing it.
    void Hold(DWORD holdMs, bool abandon) {
        HANDLE taken = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_holder = std::thread([this, taken, holdMs, abandon] {
            HANDLE mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMailboxMutex);
            ::WaitForSingleObject(mutex, INFINITE);
            ::SetEvent(taken);
            ::Sleep(holdMs);
            m_letGo = true;
            if (!abandon) {
                ::ReleaseMutex(mutex);
            }
            ::CloseHandle(mutex);
        });
        ASSERT_EQ(::WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
        ::CloseHandle(taken);
    }

    // The mutex is free and not abandoned: nobody owns it any more.
    void ExpectFree() {
        ASSERT_EQ(::WaitForSingleObject(m_mutex, 0), WAIT_OBJECT_0);
        ::ReleaseMutex(m_mutex);
    }

    HANDLE m_mutex = nullptr;
    std::thread m_holder;
    std::atomic<bool> m_letGo{false};
};

TEST_F(MailboxMutexTest, ASequenceWaitsForTheHolderAndThenRuns) {
    std::atomic<bool> ranAfterRelease{false};
    machine.SetHook([&](const sim::Access& a) {
        if (a.op == sim::Op::WriteMsr && a.address == sim::kOcMailboxMsr) {
            ranAfterRelease = m_letGo.load();
        }
    });
    Hold(300, false);
    const ULONGLONG start = ::GetTickCount64();
    uint32_t data = 0;
    lib.mailbox(0x10, 0, 1, &data);
    EXPECT_GE(::GetTickCount64() - start, 250u);
    EXPECT_EQ(data, 0x12345678u);
    EXPECT_EQ(MailboxWrites(), 1u);
    EXPECT_TRUE(ranAfterRelease);
    m_holder.join();
    ExpectFree();
}

TEST_F(MailboxMutexTest, AnAbandonedMutexIsTakenOverAndTheSequenceRuns) {
    Hold(0, true);
    m_holder.join();
    uint32_t data = 0;
    lib.mailbox(0x10, 0, 1, &data);
    EXPECT_EQ(data, 0x12345678u);
    EXPECT_EQ(MailboxWrites(), 1u);
    // The library gave back the ownership the abandoned wait handed it, and
    // its own after the sequence.
    ExpectFree();
}

TEST_F(MailboxMutexTest, AMutexHeldThroughBothWaitsSkipsTheSequence) {
    uint32_t data = 0;
    lib.mailbox(0x10, 0, 1, &data);
    ASSERT_EQ(data, 0x12345678u);
    machine.SetMailboxReply(0x10, 0, 0x55);
    Hold(4500, false);
    const ULONGLONG start = ::GetTickCount64();
    data = 0xDEADBEEF;
    lib.mailbox(0x10, 0, 1, &data);
    EXPECT_GE(::GetTickCount64() - start, 2900u);
    // No register was touched, and the export hands out 0, not what the
    // last request read.
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(MailboxWrites(), 1u);
    m_holder.join();
    ExpectFree();
}

// The library started while no program had the mailbox mutex; a thread of
// ours then creates it and holds it, as a program started later would.
TEST_F(DllHostTest, AMutexCreatedAfterInitialisationIsWaitedFor) {
    // A mutex left by the test program that ran before may outlive it for a
    // moment: the library must start without one.
    bool absent = false;
    for (int attempt = 0; attempt < 100 && !absent; ++attempt) {
        HANDLE leftover = ::OpenMutexW(SYNCHRONIZE, FALSE, kMailboxMutex);
        absent = leftover == nullptr && ::GetLastError() == ERROR_FILE_NOT_FOUND;
        if (leftover != nullptr) {
            ::CloseHandle(leftover);
        }
        if (!absent) {
            ::Sleep(50);
        }
    }
    ASSERT_TRUE(absent);
    ASSERT_EQ(lib.init(L"C:\\quenmar-no-map", machine.Table()), 1);
    uint32_t data = 0;
    lib.mailbox(0x10, 0, 1, &data); // still absent: runs unlocked
    ASSERT_EQ(data, 0x12345678u);
    ASSERT_EQ(MailboxWrites(), 1u);

    std::atomic<bool> letGo{false};
    std::atomic<bool> ranAfterRelease{false};
    machine.SetHook([&](const sim::Access& a) {
        if (a.op == sim::Op::WriteMsr && a.address == sim::kOcMailboxMsr) {
            ranAfterRelease = letGo.load();
        }
    });
    HANDLE taken = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        HANDLE mutex = ::CreateMutexW(nullptr, TRUE, kMailboxMutex);
        ::SetEvent(taken);
        ::Sleep(300);
        letGo = true;
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    });
    EXPECT_EQ(::WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
    ::CloseHandle(taken);
    const ULONGLONG start = ::GetTickCount64();
    data = 0;
    lib.mailbox(0x10, 0, 1, &data);
    EXPECT_GE(::GetTickCount64() - start, 250u);
    EXPECT_EQ(data, 0x12345678u);
    EXPECT_EQ(MailboxWrites(), 2u);
    EXPECT_TRUE(ranAfterRelease) << "MSR 0x150 was written while the mutex was held";
    holder.join();
    lib.release();
}

// A mutex made by a service or an elevated program: everyone may wait for it
// and release it (SYNCHRONIZE | MUTEX_MODIFY_STATE), and nothing more; the
// rights beyond those (DELETE, WRITE_DAC, WRITE_OWNER) are denied outright.
class WaitAndReleaseOnlyMutexTest : public MailboxMutexTest {
protected:
    const wchar_t* Sddl() const override { return L"D:(D;;0x000D0000;;;WD)(A;;0x00100001;;;WD)"; }
};

TEST_F(WaitAndReleaseOnlyMutexTest, ASequenceStillWaitsForTheHolder) {
    // Full access is not granted: an open that asked for it would fail.
    HANDLE full = ::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kMailboxMutex);
    EXPECT_EQ(full, nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    if (full != nullptr) {
        ::CloseHandle(full);
    }
    std::atomic<bool> ranAfterRelease{false};
    machine.SetHook([&](const sim::Access& a) {
        if (a.op == sim::Op::WriteMsr && a.address == sim::kOcMailboxMsr) {
            ranAfterRelease = m_letGo.load();
        }
    });
    Hold(300, false);
    const ULONGLONG start = ::GetTickCount64();
    uint32_t data = 0;
    lib.mailbox(0x10, 0, 1, &data);
    EXPECT_GE(::GetTickCount64() - start, 250u);
    EXPECT_EQ(data, 0x12345678u);
    EXPECT_EQ(MailboxWrites(), 1u);
    EXPECT_TRUE(ranAfterRelease);
    m_holder.join();
    ExpectFree();
}

// A mutex that grants this program nothing: it exists, so another program
// may be using the mailbox, and the library must not run unlocked beside it.
class UnopenableMutexTest : public MailboxMutexTest {
protected:
    const wchar_t* Sddl() const override { return L"D:"; }
};

TEST_F(UnopenableMutexTest, EverySequenceIsSkippedWithoutWaiting) {
    EXPECT_EQ(::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMailboxMutex), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const ULONGLONG start = ::GetTickCount64();
    uint32_t data = 0;
    lib.mailbox(0x10, 0, 1, &data);
    EXPECT_LT(::GetTickCount64() - start, 1000u);
    EXPECT_EQ(MailboxWrites(), 0u);
    EXPECT_TRUE(machine.MailboxRequests().empty());
}

} // namespace
