// CPU::GetL3CacheText, CPU::GetCacheDeviceId and CPU::QueryWmiProperty: the
// L3 cache text from WMI's Win32_CacheMemory, asked once per model object.
#include <cstdlib>

#include "cpu/CPU.h"
#include "detect/WmiComScope.h"
#include "detect/WmiLimits.h"

namespace {

constexpr wchar_t CACHE_CLASS[] = L"Win32_CacheMemory";
constexpr wchar_t UNKNOWN_TEXT[] = L"Unknown!";

// Connection attempts to root\cimv2, each after a wait of 100 ms: WMI that
// refuses all of them is taken as absent. Each attempt returns within WMI's
// own limit on a connection (see the OS layer's ConnectServer).
constexpr int WMI_CONNECT_ATTEMPTS = 10;
constexpr uint32_t WMI_CONNECT_WAIT_MS = 100;

// An integer size of this many or more is in bytes, below it in kilobytes.
constexpr int32_t CACHE_SIZE_IN_BYTES = 0x1000000;

std::wstring MegabytesText(int32_t size) {
    int32_t v = size;
    if (v >= CACHE_SIZE_IN_BYTES) {
        v /= 1024;
    }
    v /= 1024;
    return std::to_wstring(std::abs(v)) + L" MBytes";
}

} // namespace

std::wstring CPU::GetL3CacheText() {
    if (GetCacheDeviceId().find(L'2') != std::wstring::npos ||
        GetCacheDeviceId().find(L'3') != std::wstring::npos) {
        if (m_l3CacheText.empty()) {
            m_l3CacheText = QueryWmiProperty(CACHE_CLASS, L"MaxCacheSize");
        }
    }
    return m_l3CacheText;
}

std::wstring CPU::GetCacheDeviceId() {
    if (m_cacheDeviceId.empty()) {
        m_cacheDeviceId = QueryWmiProperty(CACHE_CLASS, L"DeviceID");
    }
    return m_cacheDeviceId;
}

std::wstring CPU::QueryWmiProperty(std::wstring className, std::wstring property) {
    std::wstring text = UNKNOWN_TEXT;
    platform::Os& os = platform::GetOs();
    // Declared in acquisition order: leaving the function releases the
    // enumerator, the services proxy and the locator in turn, and COM last.
    const WmiComScope com;
    std::unique_ptr<platform::WmiLocator> locator = os.CreateWmiLocator();
    if (!locator) {
        return text;
    }
    std::unique_ptr<platform::WmiServices> services;
    for (int attempt = 0; attempt < WMI_CONNECT_ATTEMPTS && !services; ++attempt) {
        os.Sleep(WMI_CONNECT_WAIT_MS);
        services = locator->ConnectServer(L"root\\cimv2");
    }
    if (!services) {
        return text;
    }
    if (!services->SetProxyBlanket(platform::RPC_C_AUTHN_WINNT, platform::RPC_C_AUTHZ_NONE,
                                   platform::RPC_C_AUTHN_LEVEL_CALL,
                                   platform::RPC_C_IMP_LEVEL_IMPERSONATE, platform::EOAC_NONE)) {
        return text;
    }
    std::unique_ptr<platform::WmiEnumerator> enumerator =
        services->CreateInstanceEnum(className, WMI_ENUMERATION_FLAGS);
    if (!enumerator) {
        return text;
    }
    for (;;) {
        std::unique_ptr<platform::WmiClassObject> instance;
        if (!enumerator->Next(WMI_NEXT_TIMEOUT_MS, instance) || !instance) {
            break;
        }
        platform::Variant value;
        if (!instance->Get(property, value)) {
            continue;
        }
        if (value.vt == platform::VT_BSTR) {
            // The string up to its first NUL; a null string is empty.
            text = value.textIsNull ? std::wstring() : value.text.substr(0, value.text.find(L'\0'));
        } else if (value.vt == platform::VT_I4) {
            text = MegabytesText(value.Int32());
        }
    }
    return text;
}
