#include "platform/win32/Win32Os.h"

#include <windows.h>

#include <intrin.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <climits>
#include <cstdio>
#include <new>

#include "platform/win32/Win32Wmi.h"

namespace platform {

namespace {

// The rights that waiting for a mutex and releasing it need. A mutex made by
// a service or an elevated program usually grants no more than these to
// other programs, so asking for more would be refused.
constexpr DWORD kMutexWaitAndRelease = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Yields (Sleep(0), then Sleep(1)) while waiting for a thread to move onto a
// processor of its new affinity.
constexpr int kMoveAttempts = 20;

UINT AnsiCodePage(CodePage codePage) {
    return codePage == CodePage::Thread ? CP_THREAD_ACP : CP_ACP;
}

} // namespace

Os& DefaultOs() {
    static Win32Os os;
    return os;
}

CpuidRegs Win32Os::Cpuid(uint32_t leaf, uint32_t subleaf) {
    int regs[4] = {0, 0, 0, 0};
    __cpuidex(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
    CpuidRegs r;
    r.eax = static_cast<uint32_t>(regs[0]);
    r.ebx = static_cast<uint32_t>(regs[1]);
    r.ecx = static_cast<uint32_t>(regs[2]);
    r.edx = static_cast<uint32_t>(regs[3]);
    return r;
}

MutexOpening Win32Os::OpenMutex(const std::wstring& name) {
    MutexOpening opening;
    opening.handle = ::OpenMutexW(kMutexWaitAndRelease, FALSE, name.c_str());
    if (opening.handle != nullptr) {
        opening.result = MutexOpenResult::Opened;
    } else {
        // Only a name that no object holds is an absent mutex; access denied,
        // an object of another kind or any other failure means that a mutex
        // may be there that we cannot take part in.
        opening.result = ::GetLastError() == ERROR_FILE_NOT_FOUND ? MutexOpenResult::Absent
                                                                  : MutexOpenResult::Refused;
    }
    return opening;
}

WaitResult Win32Os::WaitForSingleObject(Handle mutex, uint32_t timeoutMs) {
    switch (::WaitForSingleObject(mutex, timeoutMs)) {
    case WAIT_OBJECT_0:
        return WaitResult::Signaled;
    case WAIT_ABANDONED:
        return WaitResult::Abandoned;
    case WAIT_TIMEOUT:
        return WaitResult::Timeout;
    default:
        return WaitResult::Failed;
    }
}

bool Win32Os::ReleaseMutex(Handle mutex) {
    return ::ReleaseMutex(mutex) != FALSE;
}

void Win32Os::CloseHandle(Handle handle) {
    if (handle != nullptr) {
        ::CloseHandle(handle);
    }
}

bool Win32Os::GetProcessAffinityMask(uint64_t& mask) {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &processMask, &systemMask)) {
        return false;
    }
    mask = static_cast<uint64_t>(processMask);
    return true;
}

bool Win32Os::SetThreadAffinityMask(uint64_t mask, uint64_t& previous) {
    const HANDLE thread = ::GetCurrentThread();
    const DWORD_PTR before = ::SetThreadAffinityMask(thread, static_cast<DWORD_PTR>(mask));
    if (before == 0) {
        return false;
    }
    // The system moves the thread when it next schedules it; yield until it
    // runs on a processor of the new mask, so that what the caller executes
    // next runs there. Bounded: a thread that has not moved by then gets its
    // old affinity back and the call fails.
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        const DWORD processor = ::GetCurrentProcessorNumber();
        if (processor < 64 && ((mask >> processor) & 1u) != 0) {
            previous = static_cast<uint64_t>(before);
            return true;
        }
        ::Sleep(attempt < kMoveAttempts / 2 ? 0 : 1);
    }
    ::SetThreadAffinityMask(thread, before);
    return false;
}

bool Win32Os::RestoreThreadAffinity(uint64_t mask) {
    return ::SetThreadAffinityMask(::GetCurrentThread(), static_cast<DWORD_PTR>(mask)) != 0;
}

void Win32Os::Sleep(uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

ComInitResult Win32Os::CoInitialize() {
    const HRESULT hr = ::CoInitialize(nullptr);
    if (hr == S_OK) {
        return ComInitResult::Ok;
    }
    if (hr == S_FALSE) {
        return ComInitResult::AlreadyInitialized;
    }
    return ComInitResult::Refused;
}

void Win32Os::CoUninitialize() {
    ::CoUninitialize();
}

std::unique_ptr<WmiLocator> Win32Os::CreateWmiLocator() {
    IWbemLocator* locator = nullptr;
    const HRESULT hr = ::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IWbemLocator, reinterpret_cast<void**>(&locator));
    if (FAILED(hr) || locator == nullptr) {
        return nullptr;
    }
    return AdoptComPointer<Win32WmiLocator>(locator);
}

BSTR Win32Os::SysAllocStringLen(const wchar_t* text, uint32_t length) {
    return ::SysAllocStringLen(text, length);
}

void Win32Os::SysFreeString(BSTR text) {
    ::SysFreeString(text);
}

std::wstring Win32Os::AnsiToWide(const std::string& text, CodePage codePage) {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return std::wstring();
    }
    const UINT cp = AnsiCodePage(codePage);
    const int narrowLength = static_cast<int>(text.size());
    const int wideLength = ::MultiByteToWideChar(cp, 0, text.data(), narrowLength, nullptr, 0);
    if (wideLength <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    const int written =
        ::MultiByteToWideChar(cp, 0, text.data(), narrowLength, wide.data(), wideLength);
    wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return wide;
}

std::string Win32Os::WideToAnsi(const std::wstring& text, CodePage codePage) {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return std::string();
    }
    const UINT cp = AnsiCodePage(codePage);
    const int wideLength = static_cast<int>(text.size());
    const int narrowLength =
        ::WideCharToMultiByte(cp, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (narrowLength <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<size_t>(narrowLength), '\0');
    const int written = ::WideCharToMultiByte(cp, 0, text.data(), wideLength, narrow.data(),
                                              narrowLength, nullptr, nullptr);
    narrow.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return narrow;
}

bool Win32Os::FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::FILE* Win32Os::OpenFileForReading(const std::wstring& path) {
    if (path.find(L'\0') != std::wstring::npos) {
        return nullptr;
    }
    return ::_wfopen(path.c_str(), L"rb");
}

wchar_t Win32Os::PathSeparator() {
    return L'\\';
}

} // namespace platform
