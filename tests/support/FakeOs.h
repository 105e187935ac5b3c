// FakeOs: a scriptable stand-in for the OS layer. Every answer can be
// scripted and every call is recorded in order (Calls()). Sleeps and mutex
// waits advance a virtual clock, so no test really waits.
//
// Constructing a FakeOs installs it as the OS layer (platform::SetOs); its
// destruction restores the default backend.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/Os.h"

// <windows.h> would turn the fake's CreateMutex into CreateMutexW.
#undef CreateMutex

namespace fake {

// The overclocking mailbox's mutex as another program creates it, and the
// fake's record of an open of it.
inline constexpr wchar_t kMutexName[] = L"Global\\Access_Intel_OC_Mailbox";
inline constexpr char kMutexOpenCall[] = "OpenMutex(Global\\Access_Intel_OC_Mailbox)";

// A WMI instance: property name -> value; a property that is absent, or
// listed in failingGets, makes Get fail.
struct WmiInstance {
    std::map<std::wstring, platform::Variant> properties;
    std::set<std::wstring> failingGets;
};

// Failures that can be injected into the WMI path, step by step.
struct WmiFailures {
    bool locator = false;    // CreateWmiLocator fails
    int connectFailures = 0; // this many ConnectServer attempts fail first (-1: all)
    bool blanket = false;    // SetProxyBlanket fails
    bool enumerate = false;  // CreateInstanceEnum fails
    int nextFailsAt = -1;    // Next fails at this instance index (-1: never)
    int nextTimesOutAt = -1; // Next at this index waits out its timeout (virtual
                             // time) and hands out nothing (-1: never)
};

platform::Variant BstrVariant(const std::wstring& text);
platform::Variant NullBstrVariant();
platform::Variant I4Variant(int32_t value);
platform::Variant UI1Variant(uint8_t value);
platform::Variant ByteArrayVariant(const std::vector<uint8_t>& bytes);
platform::Variant NullVariant();

class FakeOs : public platform::Os {
public:
    FakeOs();
    ~FakeOs() override;

    // --- Scripting ---
    // CPUID answers; unscripted leaves answer all zero. An answer scripted
    // for one logical processor wins while the affinity mask selects exactly
    // that processor.
    void SetCpuid(uint32_t leaf, uint32_t subleaf, platform::CpuidRegs regs);
    void SetCpuidOn(int cpu, uint32_t leaf, uint32_t subleaf, platform::CpuidRegs regs);
    // The brand string of leaves 0x80000002..4 (48 bytes, NUL padded).
    void SetBrandString(const std::string& brand);

    // Named mutexes that "another program" created.
    void CreateMutex(const std::wstring& name);
    // The mutex of that name is gone (every program closed it): later opens
    // find none.
    void RemoveMutex(const std::wstring& name) { m_mutexes.erase(name); }
    // Every open is refused, as for a mutex that exists but grants this
    // process no access.
    void SetMutexOpenRefused(bool refused) { m_mutexOpenRefused = refused; }
    // Results of the next waits, in order; an empty script answers Signaled.
    void ScriptWaits(std::vector<platform::WaitResult> results);

    // Affinity: the process mask and the calling thread's affinity (both set
    // by SetAffinity, as for a thread that never set its own), the processors
    // that may be selected (a set outside them fails), and failures of get or
    // set.
    void SetAffinity(uint64_t mask) { m_processAffinity = m_affinity = mask; }
    void SetProcessAffinity(uint64_t mask) { m_processAffinity = mask; }
    void SetThreadAffinity(uint64_t mask) { m_affinity = mask; }
    void SetAllowedProcessors(uint64_t mask) { m_allowed = mask; }
    void SetAffinityGetFails(bool fails) { m_affinityGetFails = fails; }
    // The nth (0-based) SetThreadAffinityMask call fails, with nothing
    // changed, as a move that is refused or never confirmed does.
    void FailAffinitySetAt(int call) { m_failAffinitySetAt = call; }

    // COM: the result of CoInitialize on threads without a scripted one
    // (Ok the first time on a thread, AlreadyInitialized after that), or a
    // fixed result for every thread (e.g. Refused).
    void SetComResultForAllThreads(std::optional<platform::ComInitResult> result) {
        m_comFixed = result;
    }
    // A fixed CoInitialize result for one thread; wins over the above.
    void SetComResultForThread(std::thread::id thread, platform::ComInitResult result) {
        m_comPerThread[thread] = result;
    }
    // Whether CreateWmiLocator needs COM initialised on the calling thread.
    void SetLocatorNeedsCom(bool needs) { m_locatorNeedsCom = needs; }

    // WMI content: namespace (case-insensitive) -> class -> instances.
    void AddWmiInstance(const std::wstring& ns, const std::wstring& className,
                        WmiInstance instance);
    void AddWmiClass(const std::wstring& ns, const std::wstring& className);
    WmiFailures& WmiFail() { return m_wmiFailures; }

    // Text conversions: bytes map to code points one to one, whatever the
    // code page; each conversion is recorded (Conversions()).
    // File-system entries that exist (files or directories).
    void AddFile(const std::wstring& path) { m_files.insert(path); }
    void SetPathSeparator(wchar_t separator) { m_separator = separator; }

    // Makes the next call whose log entry starts with `prefix` throw
    // std::bad_alloc, as a failed allocation inside the OS layer would.
    void ThrowBadAllocOn(const std::string& prefix) { m_throwOn = prefix; }

    // --- Record ---
    const std::vector<std::string>& Calls() const { return m_calls; }
    // Every text conversion, in order, apart from Calls():
    // "AnsiToWide(Thread|System,text)" and "WideToAnsi(Thread|System,text)".
    const std::vector<std::string>& Conversions() const { return m_conversions; }
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    // Forgets the calls and the conversions recorded so far.
    void ClearCalls() {
        m_calls.clear();
        m_conversions.clear();
    }
    uint64_t VirtualTimeMs() const { return m_virtualTimeMs; }
    const std::vector<uint32_t>& WaitTimeouts() const { return m_waitTimeouts; }
    int MutexReleases() const { return m_mutexReleases; }
    int MutexCloses() const { return m_mutexCloses; }
    int ComUninitializations() const { return m_comUninits; }
    // The masks of every affinity call in order: SetThreadAffinityMask and
    // RestoreThreadAffinity, refused ones included.
    const std::vector<uint64_t>& AffinitySets() const { return m_affinitySets; }
    // The calling thread's affinity now, and the process mask.
    uint64_t Affinity() const { return m_affinity; }
    uint64_t ProcessAffinity() const { return m_processAffinity; }
    int LiveWmiObjects() const { return m_liveWmiObjects; }
    int WmiObjectsCreated() const { return m_wmiObjectsCreated; }
    int ConnectAttempts() const { return m_connectAttempts; }
    int LiveBstrs() const { return m_liveBstrs; }

    // --- platform::Os ---
    platform::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override;
    platform::MutexOpening OpenMutex(const std::wstring& name) override;
    platform::WaitResult WaitForSingleObject(platform::Handle mutex, uint32_t timeoutMs) override;
    bool ReleaseMutex(platform::Handle mutex) override;
    void CloseHandle(platform::Handle handle) override;
    bool GetProcessAffinityMask(uint64_t& mask) override;
    bool SetThreadAffinityMask(uint64_t mask, uint64_t& previous) override;
    bool RestoreThreadAffinity(uint64_t mask) override;
    void Sleep(uint32_t milliseconds) override;
    platform::ComInitResult CoInitialize() override;
    void CoUninitialize() override;
    std::unique_ptr<platform::WmiLocator> CreateWmiLocator() override;
    BSTR SysAllocStringLen(const wchar_t* text, uint32_t length) override;
    void SysFreeString(BSTR text) override;
    std::wstring AnsiToWide(const std::string& text, platform::CodePage codePage) override;
    std::string WideToAnsi(const std::wstring& text, platform::CodePage codePage) override;
    bool FileExists(const std::wstring& path) override;
    // Opens the real file of that path through the default backend.
    std::FILE* OpenFileForReading(const std::wstring& path) override;
    wchar_t PathSeparator() override;

    // Used by the fake WMI objects.
    void Log(const std::string& call);
    void ObjectCreated() { ++m_liveWmiObjects, ++m_wmiObjectsCreated; }
    void ObjectReleased() { --m_liveWmiObjects; }
    void PassTime(uint64_t milliseconds) { m_virtualTimeMs += milliseconds; }
    bool ConnectShouldFail();
    const std::map<std::wstring, std::vector<WmiInstance>>* Namespace(const std::wstring& ns) const;

private:
    int CurrentProcessor() const;

    std::vector<std::string> m_calls;
    std::vector<std::string> m_conversions;
    std::map<std::tuple<uint32_t, uint32_t>, platform::CpuidRegs> m_cpuid;
    std::map<std::tuple<int, uint32_t, uint32_t>, platform::CpuidRegs> m_cpuidOn;
    std::map<std::wstring, int> m_mutexes; // name -> id
    std::vector<std::unique_ptr<int>> m_handles;
    bool m_mutexOpenRefused = false;
    std::deque<platform::WaitResult> m_waitScript;
    std::vector<uint32_t> m_waitTimeouts;
    int m_mutexReleases = 0;
    int m_mutexCloses = 0;
    uint64_t m_virtualTimeMs = 0;
    uint64_t m_affinity = 0xF;
    uint64_t m_processAffinity = 0xF;
    uint64_t m_allowed = ~uint64_t{0};
    bool m_affinityGetFails = false;
    int m_failAffinitySetAt = -1;
    int m_affinitySetCalls = 0;
    std::vector<uint64_t> m_affinitySets;
    std::optional<platform::ComInitResult> m_comFixed;
    std::map<std::thread::id, int> m_comCount;
    std::map<std::thread::id, platform::ComInitResult> m_comPerThread;
    bool m_locatorNeedsCom = true;
    int m_comUninits = 0;
    std::map<std::wstring, std::map<std::wstring, std::vector<WmiInstance>>> m_wmi;
    WmiFailures m_wmiFailures;
    int m_connectAttempts = 0;
    int m_liveWmiObjects = 0;
    int m_wmiObjectsCreated = 0;
    std::set<std::wstring> m_files;
    wchar_t m_separator = L'/';
    int m_liveBstrs = 0;
    std::string m_throwOn;
};

} // namespace fake
