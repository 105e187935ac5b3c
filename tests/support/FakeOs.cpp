/*
 * Answers the OS layer's calls from scripted state and records them, so that tests can check both
 * results and call order. WMI is played by a chain of objects: the locator connects to services,
 * which create an enumerator, which hands out class objects. Each of them keeps a reference to the
 * FakeOs for its log, live-object count and virtual clock, so the FakeOs must outlive them.
 * Scripts have to be in place before the call they affect, and WMI failure settings are partly
 * copied when the locator is created.
 */
#include "FakeOs.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <new>

namespace fake {

using platform::CpuidRegs;
using platform::Variant;
using platform::WaitResult;

namespace {

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out.push_back(static_cast<uint32_t>(c) < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

std::string CodePageName(platform::CodePage codePage) {
    return codePage == platform::CodePage::Thread ? "Thread" : "System";
}

// Applied to namespaces when storing and when looking up, so ROOT\WMI and root\wmi meet under one
// key. Class names aren't lowered and must match exactly.
std::wstring Lower(const std::wstring& text) {
    std::wstring out = text;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return out;
}

// Holds its own copy of the instance, so it stays usable after the enumerator that made it is
// gone.
class FakeClassObject : public platform::WmiClassObject {
public:
    FakeClassObject(FakeOs& os, const WmiInstance& instance) : m_os(os), m_instance(instance) {
        m_os.ObjectCreated();
    }
    ~FakeClassObject() override {
        m_os.Log("Release(ClassObject)");
        m_os.ObjectReleased();
    }
    bool Get(const std::wstring& property, Variant& value) override {
        m_os.Log("Get(" + Narrow(property) + ")");
        auto it = m_instance.properties.find(property);
        if (it == m_instance.properties.end() || m_instance.failingGets.count(property) != 0) {
            // The output is reset on failure, so a value left from an earlier Get can't pass for
            // this property's.
            value = Variant{};
            return false;
        }
        value = it->second;
        return true;
    }

private:
    FakeOs& m_os;
    WmiInstance m_instance;
};

// m_next is the index of the instance to hand out next. A failure or timeout doesn't advance it,
// so with failAt 1 the first instance is delivered and every later call fails.
class FakeEnumerator : public platform::WmiEnumerator {
public:
    FakeEnumerator(FakeOs& os, std::vector<WmiInstance> instances, int failAt, int timeOutAt)
        : m_os(os), m_instances(std::move(instances)), m_failAt(failAt), m_timeOutAt(timeOutAt) {
        m_os.ObjectCreated();
    }
    ~FakeEnumerator() override {
        m_os.Log("Release(Enumerator)");
        m_os.ObjectReleased();
    }
    bool Next(uint32_t timeoutMs, std::unique_ptr<platform::WmiClassObject>& object) override {
        m_os.Log("Next(" + std::to_string(timeoutMs) + ")");
        // Tested first, so a timeout wins when both indexes are equal. It also works at the index
        // just past the last instance, which lets even an empty list stall.
        if (static_cast<int>(m_next) == m_timeOutAt) {
            m_os.PassTime(timeoutMs); // WMI stalled: the whole timeout passes
            return false;
        }
        if (static_cast<int>(m_next) == m_failAt || m_next >= m_instances.size()) {
            return false;
        }
        object = std::make_unique<FakeClassObject>(m_os, m_instances[m_next++]);
        return true;
    }

private:
    FakeOs& m_os;
    std::vector<WmiInstance> m_instances;
    int m_failAt;
    int m_timeOutAt;
    size_t m_next = 0;
};

class FakeServices : public platform::WmiServices {
public:
    FakeServices(FakeOs& os, std::wstring ns, const WmiFailures& failures)
        : m_os(os), m_ns(std::move(ns)), m_failures(failures) {
        m_os.ObjectCreated();
    }
    ~FakeServices() override {
        m_os.Log("Release(Services)");
        m_os.ObjectReleased();
    }
    bool SetProxyBlanket(uint32_t authnService, uint32_t authzService, uint32_t authnLevel,
                         uint32_t impersonationLevel, uint32_t capabilities) override {
        m_os.Log("SetProxyBlanket(" + std::to_string(authnService) + "," +
                 std::to_string(authzService) + "," + std::to_string(authnLevel) + "," +
                 std::to_string(impersonationLevel) + "," + std::to_string(capabilities) + ")");
        return !m_failures.blanket;
    }
    std::unique_ptr<platform::WmiEnumerator> CreateInstanceEnum(const std::wstring& className,
                                                                int32_t flags) override {
        m_os.Log("CreateInstanceEnum(" + Narrow(className) + "," + std::to_string(flags) + ")");
        // An injected failure, an unknown namespace and an unknown class all give null. A class
        // registered without instances gives an enumerator that is simply empty.
        if (m_failures.enumerate) {
            return nullptr;
        }
        const auto* classes = m_os.Namespace(m_ns);
        if (classes == nullptr) {
            return nullptr;
        }
        auto it = classes->find(className);
        if (it == classes->end()) {
            return nullptr;
        }
        return std::make_unique<FakeEnumerator>(m_os, it->second, m_failures.nextFailsAt,
                                                m_failures.nextTimesOutAt);
    }

private:
    FakeOs& m_os;
    std::wstring m_ns;
    WmiFailures m_failures;
};

// Copies the failure settings, and the services get that copy. Later changes through WmiFail()
// miss this chain, except connectFailures, which ConnectShouldFail reads from the FakeOs at each
// attempt.
class FakeLocator : public platform::WmiLocator {
public:
    explicit FakeLocator(FakeOs& os, const WmiFailures& failures) : m_os(os), m_failures(failures) {
        m_os.ObjectCreated();
    }
    ~FakeLocator() override {
        m_os.Log("Release(Locator)");
        m_os.ObjectReleased();
    }
    std::unique_ptr<platform::WmiServices> ConnectServer(const std::wstring& ns) override {
        m_os.Log("ConnectServer(" + Narrow(ns) + ")");
        // ConnectShouldFail comes first because it counts the attempt, so connecting to an unknown
        // namespace is counted too.
        if (m_os.ConnectShouldFail() || m_os.Namespace(ns) == nullptr) {
            return nullptr;
        }
        return std::make_unique<FakeServices>(m_os, ns, m_failures);
    }

private:
    FakeOs& m_os;
    WmiFailures m_failures;
};

} // namespace

Variant BstrVariant(const std::wstring& text) {
    Variant v;
    v.vt = platform::VT_BSTR;
    v.text = text;
    return v;
}

// Differs from an empty string, which has textIsNull unset, and from NullVariant, whose type is
// VT_NULL.
Variant NullBstrVariant() {
    Variant v;
    v.vt = platform::VT_BSTR;
    v.textIsNull = true;
    return v;
}

Variant I4Variant(int32_t value) {
    Variant v;
    v.vt = platform::VT_I4;
    // Going through uint32_t keeps a negative value to 32 bits: -1 is stored as 0xFFFFFFFF.
    v.bits = static_cast<uint32_t>(value);
    return v;
}

Variant UI1Variant(uint8_t value) {
    Variant v;
    v.vt = platform::VT_UI1;
    v.bits = value;
    return v;
}

Variant ByteArrayVariant(const std::vector<uint8_t>& bytes) {
    Variant v;
    v.vt = platform::VT_ARRAY | platform::VT_UI1;
    v.bytes = bytes;
    return v;
}

Variant NullVariant() {
    Variant v;
    v.vt = platform::VT_NULL;
    return v;
}

FakeOs::FakeOs() {
    platform::SetOs(this);
}

// Resets to the default rather than to a FakeOs installed earlier, so the lifetimes of two fakes
// should not overlap.
FakeOs::~FakeOs() {
    platform::SetOs(nullptr);
}

// The call is recorded before the throw, so the failing call shows in the log. The prefix is
// cleared first, which makes the failure happen once. It should not match the Release(...) entries
// of WMI objects, since those are logged from destructors, where an exception ends the process.
void FakeOs::Log(const std::string& call) {
    m_calls.push_back(call);
    if (!m_throwOn.empty() && call.rfind(m_throwOn, 0) == 0) {
        m_throwOn.clear();
        throw std::bad_alloc();
    }
}

std::vector<std::string> FakeOs::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : m_calls) {
        if (c.rfind(prefix, 0) == 0) {
            out.push_back(c);
        }
    }
    return out;
}

void FakeOs::SetCpuid(uint32_t leaf, uint32_t subleaf, CpuidRegs regs) {
    m_cpuid[{leaf, subleaf}] = regs;
}

void FakeOs::SetCpuidOn(int cpu, uint32_t leaf, uint32_t subleaf, CpuidRegs regs) {
    m_cpuidOn[{cpu, leaf, subleaf}] = regs;
}

// Each leaf carries 16 bytes in the order eax, ebx, ecx, edx. Byte 20 of the text thus lands in
// ebx of leaf 0x80000003. Text beyond 48 bytes is cut, and then no NUL remains.
void FakeOs::SetBrandString(const std::string& brand) {
    char bytes[48] = {};
    std::memcpy(bytes, brand.data(), std::min<size_t>(brand.size(), 48));
    for (uint32_t i = 0; i < 3; ++i) {
        CpuidRegs r;
        std::memcpy(&r.eax, bytes + 16 * i, 4);
        std::memcpy(&r.ebx, bytes + 16 * i + 4, 4);
        std::memcpy(&r.ecx, bytes + 16 * i + 8, 4);
        std::memcpy(&r.edx, bytes + 16 * i + 12, 4);
        SetCpuid(0x80000002 + i, 0, r);
    }
}

int FakeOs::CurrentProcessor() const {
    // Clearing the lowest set bit leaves zero only for a single-bit mask. 0x4 & 0x3 is 0, giving
    // processor 2, while 0xF & 0xE is not, giving -1 for no single processor.
    if (m_affinity != 0 && (m_affinity & (m_affinity - 1)) == 0) {
        int cpu = 0;
        while (((m_affinity >> cpu) & 1u) == 0) {
            ++cpu;
        }
        return cpu;
    }
    return -1;
}

// A leaf without an answer for the selected processor falls back to the general one, so tests need
// to script only the differences.
CpuidRegs FakeOs::Cpuid(uint32_t leaf, uint32_t subleaf) {
    const int cpu = CurrentProcessor();
    if (cpu >= 0) {
        auto on = m_cpuidOn.find({cpu, leaf, subleaf});
        if (on != m_cpuidOn.end()) {
            return on->second;
        }
    }
    auto it = m_cpuid.find({leaf, subleaf});
    return it == m_cpuid.end() ? CpuidRegs{} : it->second;
}

void FakeOs::CreateMutex(const std::wstring& name) {
    // Creating a name that already exists keeps its first id.
    m_mutexes.emplace(name, static_cast<int>(m_mutexes.size()) + 1);
}

void FakeOs::ScriptWaits(std::vector<WaitResult> results) {
    m_waitScript.assign(results.begin(), results.end());
}

platform::MutexOpening FakeOs::OpenMutex(const std::wstring& name) {
    Log("OpenMutex(" + Narrow(name) + ")");
    platform::MutexOpening opening;
    // Refusal is tested before existence, so it applies even to names never created. If neither
    // branch is taken, the opening keeps its default state.
    if (m_mutexOpenRefused) {
        opening.result = platform::MutexOpenResult::Refused;
    } else if (m_mutexes.count(name) != 0) {
        // Each open gets its own heap cell, so the handle's address stays put as the vector grows.
        // Cells live as long as the FakeOs, even after CloseHandle.
        m_handles.push_back(std::make_unique<int>(m_mutexes[name]));
        opening.handle = m_handles.back().get();
        opening.result = platform::MutexOpenResult::Opened;
    }
    return opening;
}

WaitResult FakeOs::WaitForSingleObject(platform::Handle, uint32_t timeoutMs) {
    Log("Wait(" + std::to_string(timeoutMs) + ")");
    m_waitTimeouts.push_back(timeoutMs);
    WaitResult result = WaitResult::Signaled;
    if (!m_waitScript.empty()) {
        result = m_waitScript.front();
        m_waitScript.pop_front();
    }
    // Only a timed-out wait costs virtual time, and it costs the full timeout. Other results
    // return at once.
    if (result == WaitResult::Timeout) {
        m_virtualTimeMs += timeoutMs;
    }
    return result;
}

bool FakeOs::ReleaseMutex(platform::Handle) {
    Log("ReleaseMutex");
    ++m_mutexReleases;
    return true;
}

void FakeOs::CloseHandle(platform::Handle) {
    Log("CloseHandle");
    ++m_mutexCloses;
}

bool FakeOs::GetProcessAffinityMask(uint64_t& mask) {
    Log("GetProcessAffinityMask");
    if (m_affinityGetFails) {
        return false;
    }
    mask = m_processAffinity;
    return true;
}

bool FakeOs::SetThreadAffinityMask(uint64_t mask, uint64_t& previous) {
    Log("SetThreadAffinityMask(" + std::to_string(mask) + ")");
    // Refused calls use up a number as well, so FailAffinitySetAt(1) means the second call
    // whatever became of the first.
    const int call = m_affinitySetCalls++;
    m_affinitySets.push_back(mask);
    // The mask must be a non-empty subset of the allowed processors. With 0x3 allowed, 0x5 is
    // refused because bit 2 lies outside.
    if (call == m_failAffinitySetAt || mask == 0 || (mask & ~m_allowed) != 0) {
        return false;
    }
    previous = m_affinity;
    m_affinity = mask;
    return true;
}

// Follows the same mask rule, but isn't counted for FailAffinitySetAt, so a scripted failure can't
// hit a restore.
bool FakeOs::RestoreThreadAffinity(uint64_t mask) {
    Log("RestoreThreadAffinity(" + std::to_string(mask) + ")");
    m_affinitySets.push_back(mask);
    if (mask == 0 || (mask & ~m_allowed) != 0) {
        return false;
    }
    m_affinity = mask;
    return true;
}

void FakeOs::Sleep(uint32_t milliseconds) {
    Log("Sleep(" + std::to_string(milliseconds) + ")");
    m_virtualTimeMs += milliseconds;
}

platform::ComInitResult FakeOs::CoInitialize() {
    Log("CoInitialize");
    std::optional<platform::ComInitResult> fixed = m_comFixed;
    auto perThread = m_comPerThread.find(std::this_thread::get_id());
    if (perThread != m_comPerThread.end()) {
        fixed = perThread->second;
    }
    if (fixed) {
        // Every result but Refused raises the thread's count, which CreateWmiLocator later checks.
        if (*fixed != platform::ComInitResult::Refused) {
            ++m_comCount[std::this_thread::get_id()];
        }
        return *fixed;
    }
    int& count = m_comCount[std::this_thread::get_id()];
    ++count;
    return count == 1 ? platform::ComInitResult::Ok : platform::ComInitResult::AlreadyInitialized;
}

void FakeOs::CoUninitialize() {
    Log("CoUninitialize");
    ++m_comUninits;
    int& count = m_comCount[std::this_thread::get_id()];
    // The count stops at zero, while m_comUninits also includes unmatched calls, so a test can
    // detect them.
    if (count > 0) {
        --count;
    }
}

std::unique_ptr<platform::WmiLocator> FakeOs::CreateWmiLocator() {
    Log("CreateWmiLocator");
    if (m_wmiFailures.locator ||
        (m_locatorNeedsCom && m_comCount[std::this_thread::get_id()] == 0)) {
        return nullptr;
    }
    return std::make_unique<FakeLocator>(*this, m_wmiFailures);
}

// Attempts are counted over the FakeOs's whole life, not per locator. With connectFailures at 2,
// attempts 1 and 2 fail and the third goes through.
bool FakeOs::ConnectShouldFail() {
    ++m_connectAttempts;
    if (m_wmiFailures.connectFailures < 0) {
        return true;
    }
    return m_connectAttempts <= m_wmiFailures.connectFailures;
}

const std::map<std::wstring, std::vector<WmiInstance>>*
FakeOs::Namespace(const std::wstring& ns) const {
    auto it = m_wmi.find(Lower(ns));
    return it == m_wmi.end() ? nullptr : &it->second;
}

void FakeOs::AddWmiInstance(const std::wstring& ns, const std::wstring& className,
                            WmiInstance instance) {
    m_wmi[Lower(ns)][className].push_back(std::move(instance));
}

void FakeOs::AddWmiClass(const std::wstring& ns, const std::wstring& className) {
    // The lookup alone creates an empty class, and leaves the instances of an existing one
    // untouched.
    m_wmi[Lower(ns)][className];
}

// The default backend does the allocating, so the string must be freed through SysFreeString
// below, which uses the same backend and keeps the live count balanced.
BSTR FakeOs::SysAllocStringLen(const wchar_t* text, uint32_t length) {
    BSTR result = platform::DefaultOs().SysAllocStringLen(text, length);
    if (result != nullptr) {
        ++m_liveBstrs;
    }
    return result;
}

void FakeOs::SysFreeString(BSTR text) {
    if (text != nullptr) {
        --m_liveBstrs;
    }
    platform::DefaultOs().SysFreeString(text);
}

std::wstring FakeOs::AnsiToWide(const std::string& text, platform::CodePage codePage) {
    m_conversions.push_back("AnsiToWide(" + CodePageName(codePage) + "," + text + ")");
    std::wstring out;
    // Reading bytes as unsigned keeps those from 0x80 up from being sign-extended: 0xE9 becomes
    // U+00E9.
    for (unsigned char c : text) {
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::string FakeOs::WideToAnsi(const std::wstring& text, platform::CodePage codePage) {
    std::string out;
    for (wchar_t c : text) {
        out.push_back(static_cast<uint32_t>(c) < 0x100 ? static_cast<char>(c) : '?');
    }
    // Recorded after the loop because the entry holds the converted text, with '?' for characters
    // from 0x100 up. Conversions bypass Log, so ThrowBadAllocOn doesn't affect them.
    m_conversions.push_back("WideToAnsi(" + CodePageName(codePage) + "," + out + ")");
    return out;
}

bool FakeOs::FileExists(const std::wstring& path) {
    Log("FileExists(" + Narrow(path) + ")");
    // The path must equal the one given to AddFile exactly, including case and separators.
    return m_files.count(path) != 0;
}

std::FILE* FakeOs::OpenFileForReading(const std::wstring& path) {
    Log("OpenFileForReading(" + Narrow(path) + ")");
    return platform::DefaultOs().OpenFileForReading(path);
}

wchar_t FakeOs::PathSeparator() {
    return m_separator;
}

} // namespace fake
