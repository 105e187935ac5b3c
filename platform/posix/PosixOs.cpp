#include "platform/posix/PosixOs.h"

#include <cpuid.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/posix/PosixNamedMutex.h"
#include "platform/posix/PosixText.h"
#include "platform/posix/PosixWmi.h"

namespace platform {

namespace {

// CoInitialize calls on this thread not yet matched by CoUninitialize.
thread_local unsigned t_comInitCount = 0;

} // namespace

Os& DefaultOs() {
    static PosixOs os;
    return os;
}

CpuidRegs PosixOs::Cpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidRegs r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

MutexOpening PosixOs::OpenMutex(const std::wstring& name) {
    return PosixNamedMutex::Open(name);
}

WaitResult PosixOs::WaitForSingleObject(Handle mutex, uint32_t timeoutMs) {
    return PosixNamedMutex::Wait(mutex, timeoutMs);
}

bool PosixOs::ReleaseMutex(Handle mutex) {
    return PosixNamedMutex::Release(mutex);
}

void PosixOs::CloseHandle(Handle handle) {
    PosixNamedMutex::Close(handle);
}

namespace {

// The first 64 processors of a CPU set as a mask; false when the set holds a
// processor beyond them, which a mask cannot give back.
bool MaskOf(const cpu_set_t& set, uint64_t& mask) {
    mask = 0;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &set)) {
            if (i >= 64) {
                return false;
            }
            mask |= uint64_t{1} << i;
        }
    }
    return true;
}

// The CPU set of the processors of a mask.
cpu_set_t SetOf(uint64_t mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < 64; ++i) {
        if ((mask >> i) & 1u) {
            CPU_SET(i, &set);
        }
    }
    return set;
}

} // namespace

bool PosixOs::GetProcessAffinityMask(uint64_t& mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return false;
    }
    // A thread that may run beyond the first 64 processors is what a Windows
    // process spanning processor groups is: no single mask describes it.
    if (!MaskOf(set, mask)) {
        mask = 0;
    }
    return true;
}

bool PosixOs::SetThreadAffinityMask(uint64_t mask, uint64_t& previous) {
    cpu_set_t before;
    CPU_ZERO(&before);
    uint64_t beforeMask = 0;
    if (mask == 0 || sched_getaffinity(0, sizeof before, &before) != 0 ||
        !MaskOf(before, beforeMask)) {
        return false;
    }
    const cpu_set_t wanted = SetOf(mask);
    // sched_setaffinity on the calling thread moves it before it returns.
    if (sched_setaffinity(0, sizeof wanted, &wanted) != 0) {
        return false;
    }
    // The kernel quietly drops processors that are offline or outside the
    // thread's cpuset; Windows refuses such a mask instead.
    cpu_set_t now;
    CPU_ZERO(&now);
    if (sched_getaffinity(0, sizeof now, &now) == 0 && CPU_EQUAL(&now, &wanted)) {
        previous = beforeMask;
        return true;
    }
    sched_setaffinity(0, sizeof before, &before);
    return false;
}

// An empty set is refused by the kernel (EINVAL).
bool PosixOs::RestoreThreadAffinity(uint64_t mask) {
    const cpu_set_t set = SetOf(mask);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

void PosixOs::Sleep(uint32_t milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

ComInitResult PosixOs::CoInitialize() {
    return t_comInitCount++ == 0 ? ComInitResult::Ok : ComInitResult::AlreadyInitialized;
}

void PosixOs::CoUninitialize() {
    if (t_comInitCount > 0) {
        --t_comInitCount;
    }
}

std::unique_ptr<WmiLocator> PosixOs::CreateWmiLocator() {
    if (t_comInitCount == 0) {
        return nullptr; // CO_E_NOTINITIALIZED
    }
    return std::make_unique<PosixWmiLocator>(m_sysRoot);
}

BSTR PosixOs::SysAllocStringLen(const wchar_t* text, uint32_t length) {
    if (text == nullptr) {
        return ::SysAllocStringLen(nullptr, length);
    }
    try {
        const std::u16string units = WideToUtf16(text, length);
        if (units.size() > UINT32_MAX) {
            return nullptr;
        }
        return ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()),
                                   static_cast<uint32_t>(units.size()));
    } catch (const std::bad_alloc&) {
        return nullptr; // out of memory, as SysAllocStringLen reports it
    }
}

void PosixOs::SysFreeString(BSTR text) {
    ::SysFreeString(text);
}

std::wstring PosixOs::AnsiToWide(const std::string& text, CodePage) {
    return NarrowToWide(text);
}

std::string PosixOs::WideToAnsi(const std::wstring& text, CodePage) {
    return WideToNarrow(text);
}

bool PosixOs::FileExists(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) {
        return false;
    }
    struct stat st;
    return stat(WideToNarrow(path).c_str(), &st) == 0;
}

std::FILE* PosixOs::OpenFileForReading(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) {
        return nullptr;
    }
    return std::fopen(WideToNarrow(path).c_str(), "rb");
}

wchar_t PosixOs::PathSeparator() {
    return L'/';
}

} // namespace platform
