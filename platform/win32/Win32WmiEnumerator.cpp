/*
 * Steps through a WMI result set one object at a time and hands each one out in a wrapper that
 * owns it.
 */
#include "platform/win32/Win32Wmi.h"

namespace platform {

Win32WmiEnumerator::~Win32WmiEnumerator() {
    m_enumerator->Release();
}

bool Win32WmiEnumerator::Next(uint32_t timeoutMs, std::unique_ptr<WmiClassObject>& object) {
    object.reset();
    IWbemClassObject* instance = nullptr;
    ULONG returned = 0;
    // Running out of time is a success code in WMI, with returned left at 0, so hr alone does not
    // prove that an object came.
    const HRESULT hr = m_enumerator->Next(static_cast<long>(timeoutMs), 1, &instance, &returned);
    if (FAILED(hr) || returned != 1 || instance == nullptr) {
        if (instance != nullptr) {
            instance->Release();
        }
        return false;
    }
    object = AdoptComPointer<Win32WmiClassObject>(instance);
    return true;
}

} // namespace platform
