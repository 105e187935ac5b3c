/*
 * Answers WMI requests through a chain of objects: the locator picks a namespace, its services
 * object picks a class, the enumerator hands out instances and an instance looks up properties.
 * The sysfs root is handed down from the locator to each services object. Files are read when an
 * enumeration is created, so an enumerator serves a snapshot and a new enumeration reads again.
 */
#include "platform/posix/PosixWmi.h"

#include <deque>
#include <utility>

#include "platform/posix/PosixWmiSources.h"

namespace platform {

namespace {

bool SameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Folds A to Z only, so the result does not depend on the locale.
    auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

class Instance : public WmiClassObject {
public:
    explicit Instance(WmiProperties properties) : m_properties(std::move(properties)) {}

    bool Get(const std::wstring& property, Variant& value) override {
        for (const auto& [name, stored] : m_properties) {
            if (SameName(name, property)) {
                value = stored;
                return true;
            }
        }
        // Clears what an earlier call may have left in the caller's variable.
        value = Variant{};
        return false;
    }

private:
    WmiProperties m_properties;
};

class Enumerator : public WmiEnumerator {
public:
    explicit Enumerator(std::vector<WmiProperties> instances)
        : m_instances(std::make_move_iterator(instances.begin()),
                      std::make_move_iterator(instances.end())) {}

    // The timeout is ignored because the instances are already in memory. Each one is moved out of
    // the queue, so it is delivered once and its object does not depend on the enumerator's
    // lifetime. At the end, object is left as it was.
    bool Next(uint32_t, std::unique_ptr<WmiClassObject>& object) override {
        if (m_instances.empty()) {
            return false;
        }
        object = std::make_unique<Instance>(std::move(m_instances.front()));
        m_instances.pop_front();
        return true;
    }

private:
    std::deque<WmiProperties> m_instances;
};

enum class Namespace { Wmi, Cimv2 };

class Services : public WmiServices {
public:
    Services(Namespace ns, std::string sysRoot) : m_namespace(ns), m_sysRoot(std::move(sysRoot)) {}

    bool SetProxyBlanket(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }

    std::unique_ptr<WmiEnumerator> CreateInstanceEnum(const std::wstring& className,
                                                      int32_t) override {
        if (m_namespace == Namespace::Wmi && SameName(className, L"MSSMBios_RawSMBiosTables")) {
            // A source without data still yields an enumerator, whose first Next returns false;
            // null is kept for a class that this namespace does not have.
            return std::make_unique<Enumerator>(ReadRawSmbiosTables(m_sysRoot));
        }
        if (m_namespace == Namespace::Cimv2 && SameName(className, L"Win32_CacheMemory")) {
            return std::make_unique<Enumerator>(ReadCacheMemory(m_sysRoot));
        }
        return nullptr;
    }

private:
    Namespace m_namespace;
    std::string m_sysRoot;
};

} // namespace

PosixWmiLocator::PosixWmiLocator(std::string sysRoot) : m_sysRoot(std::move(sysRoot)) {}

std::unique_ptr<WmiServices> PosixWmiLocator::ConnectServer(const std::wstring& ns) {
    if (SameName(ns, L"ROOT\\WMI")) {
        return std::make_unique<Services>(Namespace::Wmi, m_sysRoot);
    }
    if (SameName(ns, L"root\\cimv2")) {
        return std::make_unique<Services>(Namespace::Cimv2, m_sysRoot);
    }
    return nullptr;
}

} // namespace platform
