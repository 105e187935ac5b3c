#include "platform/win32/Win32Bstr.h"
#include "platform/win32/Win32Wmi.h"

namespace platform {

namespace {

// WMI's own time limit on a connection: with it, ConnectServer returns within
// two minutes, connected or not, instead of waiting for a stalled service
// without end while the request lock is held.
constexpr LONG kConnectFlags = WBEM_FLAG_CONNECT_USE_MAX_WAIT;

} // namespace

Win32WmiLocator::~Win32WmiLocator() {
    m_locator->Release();
}

std::unique_ptr<WmiServices> Win32WmiLocator::ConnectServer(const std::wstring& ns) {
    const Win32Bstr name(ns);
    IWbemServices* services = nullptr;
    const HRESULT hr = m_locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr,
                                                kConnectFlags, nullptr, nullptr, &services);
    if (FAILED(hr) || services == nullptr) {
        if (services != nullptr) {
            services->Release();
        }
        return nullptr;
    }
    return AdoptComPointer<Win32WmiServices>(services);
}

} // namespace platform
