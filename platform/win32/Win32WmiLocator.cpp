#include "platform/win32/Win32Bstr.h"
#include "platform/win32/Win32Wmi.h"

namespace platform {

Win32WmiLocator::~Win32WmiLocator() {
    m_locator->Release();
}

std::unique_ptr<WmiServices> Win32WmiLocator::ConnectServer(const std::wstring& ns) {
    const Win32Bstr name(ns);
    IWbemServices* services = nullptr;
    const HRESULT hr = m_locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr,
                                                nullptr, &services);
    if (FAILED(hr) || services == nullptr) {
        if (services != nullptr) {
            services->Release();
        }
        return nullptr;
    }
    return AdoptComPointer<Win32WmiServices>(services);
}

} // namespace platform
