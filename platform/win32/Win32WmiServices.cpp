/*
 * Sets the security of a WMI services proxy and starts the enumeration of a class on it, handing
 * the enumerator out in a wrapper that owns it.
 */
#include "platform/win32/Win32Bstr.h"
#include "platform/win32/Win32Wmi.h"

namespace platform {

Win32WmiServices::~Win32WmiServices() {
    m_services->Release();
}

bool Win32WmiServices::SetProxyBlanket(uint32_t authnService, uint32_t authzService,
                                       uint32_t authnLevel, uint32_t impersonationLevel,
                                       uint32_t capabilities) {
    // The null arguments are the server principal name and the explicit credentials: with no
    // credentials given, COM uses the identity the proxy already has.
    const HRESULT hr = ::CoSetProxyBlanket(m_services, authnService, authzService, nullptr,
                                           authnLevel, impersonationLevel, nullptr, capabilities);
    return SUCCEEDED(hr);
}

std::unique_ptr<WmiEnumerator> Win32WmiServices::CreateInstanceEnum(const std::wstring& className,
                                                                    int32_t flags) {
    // WMI takes the class name as a BSTR; this local keeps it allocated until the call has
    // returned.
    const Win32Bstr name(className);
    IEnumWbemClassObject* enumerator = nullptr;
    const HRESULT hr = m_services->CreateInstanceEnum(name.Get(), flags, nullptr, &enumerator);
    if (FAILED(hr) || enumerator == nullptr) {
        if (enumerator != nullptr) {
            enumerator->Release();
        }
        return nullptr;
    }
    // From here the wrapper holds the only reference taken above.
    return AdoptComPointer<Win32WmiEnumerator>(enumerator);
}

} // namespace platform
