#include "platform/posix/PosixOs.h"

#include <cpuid.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

namespace platform {

Os& DefaultOs() {
    static PosixOs os;
    return os;
}

CpuidRegs PosixOs::Cpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidRegs r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

Handle PosixOs::OpenMutex(const std::wstring&) {
    return nullptr;
}

WaitResult PosixOs::WaitForSingleObject(Handle, uint32_t) {
    return WaitResult::Failed;
}

bool PosixOs::ReleaseMutex(Handle) {
    return false;
}

void PosixOs::CloseHandle(Handle) {}

bool PosixOs::GetProcessAffinityMask(uint64_t& mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return false;
    }
    mask = 0;
    for (int i = 0; i < 64; ++i) {
        if (CPU_ISSET(i, &set)) {
            mask |= uint64_t{1} << i;
        }
    }
    return true;
}

bool PosixOs::SetProcessAffinityMask(uint64_t mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < 64; ++i) {
        if ((mask >> i) & 1u) {
            CPU_SET(i, &set);
        }
    }
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

void PosixOs::Sleep(uint32_t milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

ComInitResult PosixOs::CoInitialize() {
    return ComInitResult::Ok;
}

void PosixOs::CoUninitialize() {}

std::unique_ptr<WmiLocator> PosixOs::CreateWmiLocator() {
    return nullptr;
}

BSTR PosixOs::SysAllocStringLen(const wchar_t* text, uint32_t length) {
    std::u16string units;
    units.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            const uint32_t v = c - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
        }
    }
    return ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()),
                               static_cast<uint32_t>(units.size()));
}

void PosixOs::SysFreeString(BSTR text) {
    ::SysFreeString(text);
}

std::wstring PosixOs::AnsiToWide(const std::string& text, CodePage) {
    std::wstring wide;
    wide.reserve(text.size());
    for (unsigned char c : text) {
        wide.push_back(static_cast<wchar_t>(c));
    }
    return wide;
}

std::string PosixOs::WideToAnsi(const std::wstring& text, CodePage) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) {
        narrow.push_back(static_cast<uint32_t>(c) < 0x100 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

bool PosixOs::FileExists(const std::wstring& path) {
    struct stat st;
    return stat(WideToAnsi(path, CodePage::System).c_str(), &st) == 0;
}

wchar_t PosixOs::PathSeparator() {
    return L'/';
}

} // namespace platform
