// The WMI objects of the Win32 backend: each wraps one COM interface pointer,
// which it owns and releases when it is dropped.
#pragma once

#include <windows.h>

#include <wbemidl.h>

#include <memory>

#include "platform/Os.h"

namespace platform {

// Hands a COM interface pointer to its new owner; when the owner cannot be
// allocated, the reference is released before the exception goes on.
template <typename Owner, typename Interface> std::unique_ptr<Owner> AdoptComPointer(Interface* p) {
    try {
        return std::make_unique<Owner>(p);
    } catch (...) {
        p->Release();
        throw;
    }
}

// A property value as the OS layer hands it on: the variant type, the 8 bytes
// of the value union, the text of a VT_BSTR and the elements of a byte array.
void ToOsVariant(const VARIANT& in, Variant& out);

class Win32WmiClassObject : public WmiClassObject {
public:
    explicit Win32WmiClassObject(IWbemClassObject* object) : m_object(object) {}
    ~Win32WmiClassObject() override;
    Win32WmiClassObject(const Win32WmiClassObject&) = delete;
    Win32WmiClassObject& operator=(const Win32WmiClassObject&) = delete;

    bool Get(const std::wstring& property, Variant& value) override;

private:
    IWbemClassObject* m_object;
};

class Win32WmiEnumerator : public WmiEnumerator {
public:
    explicit Win32WmiEnumerator(IEnumWbemClassObject* enumerator) : m_enumerator(enumerator) {}
    ~Win32WmiEnumerator() override;
    Win32WmiEnumerator(const Win32WmiEnumerator&) = delete;
    Win32WmiEnumerator& operator=(const Win32WmiEnumerator&) = delete;

    bool Next(uint32_t timeoutMs, std::unique_ptr<WmiClassObject>& object) override;

private:
    IEnumWbemClassObject* m_enumerator;
};

class Win32WmiServices : public WmiServices {
public:
    explicit Win32WmiServices(IWbemServices* services) : m_services(services) {}
    ~Win32WmiServices() override;
    Win32WmiServices(const Win32WmiServices&) = delete;
    Win32WmiServices& operator=(const Win32WmiServices&) = delete;

    bool SetProxyBlanket(uint32_t authnService, uint32_t authzService, uint32_t authnLevel,
                         uint32_t impersonationLevel, uint32_t capabilities) override;
    std::unique_ptr<WmiEnumerator> CreateInstanceEnum(const std::wstring& className,
                                                      int32_t flags) override;

private:
    IWbemServices* m_services;
};

class Win32WmiLocator : public WmiLocator {
public:
    explicit Win32WmiLocator(IWbemLocator* locator) : m_locator(locator) {}
    ~Win32WmiLocator() override;
    Win32WmiLocator(const Win32WmiLocator&) = delete;
    Win32WmiLocator& operator=(const Win32WmiLocator&) = delete;

    std::unique_ptr<WmiServices> ConnectServer(const std::wstring& ns) override;

private:
    IWbemLocator* m_locator;
};

} // namespace platform
