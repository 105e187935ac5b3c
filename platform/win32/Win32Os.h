// Win32Os: the OS layer on Windows, from the Win32, COM and OLE Automation
// services of the system.
#pragma once

#include "platform/Os.h"

namespace platform {

class Win32Os : public Os {
public:
    CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override;
    MutexOpening OpenMutex(const std::wstring& name) override;
    // A Win32 mutex belongs to the thread whose wait took it, so ReleaseMutex has to be called on
    // that same thread.
    WaitResult WaitForSingleObject(Handle mutex, uint32_t timeoutMs) override;
    bool ReleaseMutex(Handle mutex) override;
    void CloseHandle(Handle handle) override;
    bool GetProcessAffinityMask(uint64_t& mask) override;
    bool SetThreadAffinityMask(uint64_t mask, uint64_t& previous) override;
    bool RestoreThreadAffinity(uint64_t mask) override;
    void Sleep(uint32_t milliseconds) override;
    // COM counts its initialisation per thread: a successful call is balanced by one
    // CoUninitialize on the same thread, after the COM objects used there have been released.
    ComInitResult CoInitialize() override;
    void CoUninitialize() override;
    std::unique_ptr<WmiLocator> CreateWmiLocator() override;
    // The length counts wide characters, not bytes, and the result is given back through
    // SysFreeString, not delete or free.
    BSTR SysAllocStringLen(const wchar_t* text, uint32_t length) override;
    void SysFreeString(BSTR text) override;
    std::wstring AnsiToWide(const std::string& text, CodePage codePage) override;
    std::string WideToAnsi(const std::wstring& text, CodePage codePage) override;
    bool FileExists(const std::wstring& path) override;
    std::FILE* OpenFileForReading(const std::wstring& path) override;
    wchar_t PathSeparator() override;
};

} // namespace platform
