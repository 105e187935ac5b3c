// PosixOs: the OS layer on Linux, from what Linux really has.
//
// - Named mutexes: see PosixNamedMutex.h (made by PosixNamedMutexHost.h).
// - Linux has no process affinity: the "process mask" is the calling thread's
//   CPU set, 0 when it holds a processor beyond the first 64 (as a Windows
//   process spanning processor groups reports). Setting the thread affinity
//   changes the calling thread only; a mask that names a processor the
//   thread may not run on is refused, as on Windows.
// - COM is a per-thread count of CoInitialize calls; a WMI locator is handed
//   out only while it is above zero. WMI: see PosixWmi.h.
// - The ANSI code page, thread or system, is the C locale's narrow encoding:
//   UTF-8, with bytes that are not UTF-8 read as Latin-1 (PosixText.h).
#pragma once

#include <string>

#include "platform/Os.h"

namespace platform {

class PosixOs : public Os {
public:
    CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override;
    MutexOpening OpenMutex(const std::wstring& name) override;
    WaitResult WaitForSingleObject(Handle mutex, uint32_t timeoutMs) override;
    bool ReleaseMutex(Handle mutex) override;
    void CloseHandle(Handle handle) override;
    bool GetProcessAffinityMask(uint64_t& mask) override;
    bool SetThreadAffinityMask(uint64_t mask, uint64_t& previous) override;
    bool RestoreThreadAffinity(uint64_t mask) override;
    void Sleep(uint32_t milliseconds) override;
    ComInitResult CoInitialize() override;
    void CoUninitialize() override;
    std::unique_ptr<WmiLocator> CreateWmiLocator() override;
    BSTR SysAllocStringLen(const wchar_t* text, uint32_t length) override;
    void SysFreeString(BSTR text) override;
    std::wstring AnsiToWide(const std::string& text, CodePage codePage) override;
    std::string WideToAnsi(const std::wstring& text, CodePage codePage) override;
    bool FileExists(const std::wstring& path) override;
    std::FILE* OpenFileForReading(const std::wstring& path) override;
    wchar_t PathSeparator() override;

    // The directory that the WMI locators of this object read as /sys.
    void SetSysfsRoot(std::string root) { m_sysRoot = std::move(root); }
    const std::string& SysfsRoot() const { return m_sysRoot; }

private:
    std::string m_sysRoot = "/sys";
};

} // namespace platform
