// The operating-system layer: every service that the library takes from the
// platform, and nothing else. The library's logic reaches the OS only through
// platform::GetOs(). Each backend (posix, win32, the tests' fake) implements
// Os in its own files and defines platform::DefaultOs().
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "quenmar.h" // BSTR

// On Windows the public header brings in <windows.h>, whose macros would
// rename OpenMutex and replace the constants below; the layer's own names win.
#undef OpenMutex
#undef RPC_C_AUTHN_WINNT
#undef RPC_C_AUTHZ_NONE
#undef RPC_C_AUTHN_LEVEL_CALL
#undef RPC_C_IMP_LEVEL_IMPERSONATE

namespace platform {

struct CpuidRegs {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// An OS object handle; nullptr is "none".
using Handle = void*;

// Outcome of a wait on a mutex (WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT,
// WAIT_FAILED).
enum class WaitResult { Signaled, Abandoned, Timeout, Failed };

// Outcome of opening a named mutex: opened; absent (no object of that name,
// ERROR_FILE_NOT_FOUND); or refused (the object exists but this process may
// not open it, or it is not a usable mutex).
enum class MutexOpenResult { Opened, Absent, Refused };

struct MutexOpening {
    Handle handle = nullptr; // set only when the result is Opened
    MutexOpenResult result = MutexOpenResult::Absent;
};

// Outcome of CoInitialize on the calling thread (S_OK, S_FALSE, any failure
// such as RPC_E_CHANGED_MODE).
enum class ComInitResult { Ok, AlreadyInitialized, Refused };

// The ANSI code page of the calling thread, or the system's.
enum class CodePage { Thread, System };

// Variant types as WMI reports them.
enum VariantType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
};

// A property value. `bits` holds the 8 bytes of the value union as the OS
// left them (so the byte or the 32-bit integer can be read whatever vt says);
// `text` and `textIsNull` carry a VT_BSTR (text may hold NULs); `bytes` the
// elements of a one-dimensional VT_ARRAY | VT_UI1.
struct Variant {
    uint16_t vt = VT_EMPTY;
    uint64_t bits = 0;
    std::wstring text;
    bool textIsNull = false;
    std::vector<uint8_t> bytes;

    uint8_t Byte() const { return static_cast<uint8_t>(bits & 0xFF); }
    int32_t Int32() const { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
};

// WMI objects. Each is released (IUnknown::Release) when its owner drops it.
class WmiClassObject {
public:
    virtual ~WmiClassObject() = default;
    // IWbemClassObject::Get(property, 0, &value, nullptr, nullptr). False on
    // failure; `value` is then cleared.
    virtual bool Get(const std::wstring& property, Variant& value) = 0;
};

class WmiEnumerator {
public:
    virtual ~WmiEnumerator() = default;
    // IEnumWbemClassObject::Next(timeout, 1, ...). True only when the call
    // succeeded and handed out exactly one object; a Next whose timeout ran
    // out first (WBEM_S_TIMEDOUT) gives false, like one that failed.
    virtual bool Next(uint32_t timeoutMs, std::unique_ptr<WmiClassObject>& object) = 0;
};

class WmiServices {
public:
    virtual ~WmiServices() = default;
    // CoSetProxyBlanket on this services proxy.
    virtual bool SetProxyBlanket(uint32_t authnService, uint32_t authzService, uint32_t authnLevel,
                                 uint32_t impersonationLevel, uint32_t capabilities) = 0;
    // IWbemServices::CreateInstanceEnum(className, flags, nullptr); null on failure.
    virtual std::unique_ptr<WmiEnumerator> CreateInstanceEnum(const std::wstring& className,
                                                              int32_t flags) = 0;
};

class WmiLocator {
public:
    virtual ~WmiLocator() = default;
    // IWbemLocator::ConnectServer(ns, user, password, locale, authority and
    // context all null), with WMI's time limit on the connection
    // (WBEM_FLAG_CONNECT_USE_MAX_WAIT: the call returns within two minutes).
    // Null when the call fails or gives no proxy.
    virtual std::unique_ptr<WmiServices> ConnectServer(const std::wstring& ns) = 0;
};

constexpr uint32_t WBEM_INFINITE = 0xFFFFFFFF;
constexpr int32_t WBEM_FLAG_RETURN_IMMEDIATELY = 0x10;
constexpr int32_t WBEM_FLAG_FORWARD_ONLY = 0x20;
constexpr uint32_t RPC_C_AUTHN_WINNT = 10;
constexpr uint32_t RPC_C_AUTHZ_NONE = 0;
constexpr uint32_t RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr uint32_t RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr uint32_t EOAC_NONE = 0;

class Os {
public:
    virtual ~Os() = default;

    // The processor identification instruction, on the calling thread.
    virtual CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) = 0;

    // Opens an existing named mutex with the rights that waiting for it and
    // releasing it need (SYNCHRONIZE | MUTEX_MODIFY_STATE) and without handle
    // inheritance. Never creates it; tells an absent mutex from one that
    // exists but cannot be opened.
    virtual MutexOpening OpenMutex(const std::wstring& name) = 0;
    virtual WaitResult WaitForSingleObject(Handle mutex, uint32_t timeoutMs) = 0;
    virtual bool ReleaseMutex(Handle mutex) = 0;
    virtual void CloseHandle(Handle handle) = 0;

    // The process affinity mask: one bit per logical processor of the
    // process's processor group (at most 64). 0 when the process's threads
    // run in several processor groups.
    virtual bool GetProcessAffinityMask(uint64_t& mask) = 0;
    // Sets the calling thread's affinity (never the process's: the host's
    // other threads keep theirs). On success the thread already runs on one
    // of the processors of `mask`, and `previous` holds the affinity the
    // thread had before. False, with nothing changed, when the mask is
    // refused: no processor, or one outside the process mask.
    virtual bool SetThreadAffinityMask(uint64_t mask, uint64_t& previous) = 0;
    // Gives the calling thread back an affinity it had before (the `previous`
    // of an earlier SetThreadAffinityMask) and keeps it, wherever the thread
    // runs at that moment: nothing waits for the thread to move and nothing
    // is put back. False when the system refuses the mask.
    virtual bool RestoreThreadAffinity(uint64_t mask) = 0;

    virtual void Sleep(uint32_t milliseconds) = 0;

    // COM on the calling thread (single-threaded apartment).
    virtual ComInitResult CoInitialize() = 0;
    virtual void CoUninitialize() = 0;

    // CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
    // IID_IWbemLocator). Null on failure, e.g. on a thread without COM.
    virtual std::unique_ptr<WmiLocator> CreateWmiLocator() = 0;

    // OLE Automation strings handed to the host.
    virtual BSTR SysAllocStringLen(const wchar_t* text, uint32_t length) = 0;
    virtual void SysFreeString(BSTR text) = 0;

    // Narrow text in an ANSI code page to wide text, and back.
    virtual std::wstring AnsiToWide(const std::string& text, CodePage codePage) = 0;
    virtual std::string WideToAnsi(const std::wstring& text, CodePage codePage) = 0;

    // Whether a file-system entry (file or directory) of this path exists.
    virtual bool FileExists(const std::wstring& path) = 0;
    // Opens a file for reading, in binary mode, by its wide path as it is
    // (no narrow code page stands between, so every name the file system
    // allows can be opened). Null when it cannot be opened; the caller
    // closes it with std::fclose.
    virtual std::FILE* OpenFileForReading(const std::wstring& path) = 0;
    virtual wchar_t PathSeparator() = 0;
};

// The backend in use: the one installed with SetOs, else DefaultOs().
Os& GetOs();
// Installs a backend (tests install their fake); nullptr restores the default.
void SetOs(Os* os);
// Defined by the backend linked into the binary.
Os& DefaultOs();

} // namespace platform
