// Who owns each COM reference that the Win32 backend's WMI objects take: the
// enumerator's Next and the locator's ConnectServer against scripted COM
// objects that hand out real WMI objects, whose reference counts show every
// reference released exactly once, also when the backend cannot allocate its
// owner. And a byte array whose copy cannot be allocated is left unlocked.
#include <windows.h>

#include <gtest/gtest.h>

#include <oleauto.h>
#include <wbemidl.h>

#include <cwchar>
#include <new>

#include "platform/Os.h"
#include "platform/win32/Win32Wmi.h"
#include "win32/Win32FailingNew.h"

namespace {

using win32_tests::FailingAllocations;

ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// The real WMI of root\cimv2: the services proxy and one Win32_Processor
// instance, taken through COM directly.
class RealWmi {
public:
    RealWmi() {
        EXPECT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
        if (FAILED(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWbemLocator, reinterpret_cast<void**>(&m_locator)))) {
            ADD_FAILURE() << "no WMI locator";
            return;
        }
        BSTR ns = ::SysAllocString(L"root\\cimv2");
        BSTR cls = ::SysAllocString(L"Win32_Processor");
        if (SUCCEEDED(m_locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                               &services)) &&
            services != nullptr) {
            IEnumWbemClassObject* instances = nullptr;
            if (SUCCEEDED(services->CreateInstanceEnum(cls, 0, nullptr, &instances)) &&
                instances != nullptr) {
                ULONG returned = 0;
                instances->Next(WBEM_INFINITE, 1, &instance, &returned);
                instances->Release();
            }
        }
        ::SysFreeString(ns);
        ::SysFreeString(cls);
        EXPECT_NE(services, nullptr);
        EXPECT_NE(instance, nullptr);
    }
    ~RealWmi() {
        for (IUnknown* p : {static_cast<IUnknown*>(instance), static_cast<IUnknown*>(services),
                            static_cast<IUnknown*>(m_locator)}) {
            if (p != nullptr) {
                p->Release();
            }
        }
        ::CoUninitialize();
    }
    RealWmi(const RealWmi&) = delete;
    RealWmi& operator=(const RealWmi&) = delete;

    IWbemServices* services = nullptr;
    IWbemClassObject* instance = nullptr;

private:
    IWbemLocator* m_locator = nullptr;
};

// A COM object on the test's stack: counts its references, never frees itself.
template <typename Interface> class StackObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == __uuidof(Interface)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    ULONG references = 1;
};

// An enumerator whose Next hands out `object` (with a reference of its own)
// and `returned` with the result `hr`.
class ScriptedEnumerator : public StackObject<IEnumWbemClassObject> {
public:
    HRESULT hr = S_OK;
    ULONG returned = 0;
    IWbemClassObject* object = nullptr;
    LONG timeoutSeen = 0;
    ULONG countSeen = 0;

    HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count, IWbemClassObject** objects,
                                   ULONG* returnedOut) override {
        timeoutSeen = timeout;
        countSeen = count;
        if (object != nullptr) {
            object->AddRef();
        }
        objects[0] = object;
        *returnedOut = returned;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Skip(LONG, ULONG) override { return E_NOTIMPL; }
};

// A locator whose ConnectServer hands out `services` (with a reference of its
// own) with the result `hr`, checks that the call names "root\cimv2" as a
// BSTR and passes no other text or object, and records the flags.
class ScriptedLocator : public StackObject<IWbemLocator> {
public:
    HRESULT hr = S_OK;
    IWbemServices* services = nullptr;
    bool argumentsAsExpected = false;
    LONG flagsSeen = -1;

    HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR ns, const BSTR user, const BSTR password,
                                            const BSTR locale, LONG flags, const BSTR authority,
                                            IWbemContext* context, IWbemServices** out) override {
        const wchar_t expected[] = L"root\\cimv2";
        const UINT length = static_cast<UINT>(std::wcslen(expected));
        argumentsAsExpected = ns != nullptr && ::SysStringLen(ns) == length &&
                              std::wmemcmp(ns, expected, length) == 0 && user == nullptr &&
                              password == nullptr && locale == nullptr && authority == nullptr &&
                              context == nullptr;
        flagsSeen = flags;
        if (services != nullptr) {
            services->AddRef();
        }
        *out = services;
        return hr;
    }
};

TEST(Win32WmiOwnershipTest, NextHandsOutAnObjectOnlyWhenExactlyOneCame) {
    RealWmi wmi;
    ASSERT_NE(wmi.instance, nullptr);
    const ULONG before = References(wmi.instance);
    struct Case {
        uint32_t hr; // WBEM's result codes are unsigned
        ULONG returned;
        bool withObject;
        bool handedOut;
    };
    const Case cases[] = {
        {WBEM_S_NO_ERROR, 1, true, true},
        {WBEM_S_FALSE, 0, false, false},    // the end of the enumeration: a success
        {WBEM_S_TIMEDOUT, 0, false, false}, // a success that brought nothing
        {WBEM_S_NO_ERROR, 0, false, false}, // a count of 0
        {WBEM_S_NO_ERROR, 1, false, false}, // a count of 1 without an object
        {WBEM_S_NO_ERROR, 0, true, false},  // an object without a count
        {WBEM_E_FAILED, 0, false, false},   // a failure
        {WBEM_E_FAILED, 1, true, false},    // a failure that still left an object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.hr << " returned " << c.returned);
        ScriptedEnumerator script;
        script.hr = static_cast<HRESULT>(c.hr);
        script.returned = c.returned;
        script.object = c.withObject ? wmi.instance : nullptr;
        {
            platform::Win32WmiEnumerator enumerator(&script);
            script.AddRef(); // the wrapper's reference
            std::unique_ptr<platform::WmiClassObject> object;
            EXPECT_EQ(enumerator.Next(5000, object), c.handedOut);
            EXPECT_EQ(object != nullptr, c.handedOut);
            EXPECT_EQ(script.timeoutSeen, 5000);
            EXPECT_EQ(script.countSeen, 1u);
            EXPECT_EQ(References(wmi.instance), before + (c.handedOut ? 1 : 0));
        }
        EXPECT_EQ(References(wmi.instance), before);
        EXPECT_EQ(script.references, 1u);
    }
}

TEST(Win32WmiOwnershipTest, ConnectServerKeepsAProxyOnlyFromASuccess) {
    RealWmi wmi;
    ASSERT_NE(wmi.services, nullptr);
    const ULONG before = References(wmi.services);
    struct Case {
        uint32_t hr; // WBEM's result codes are unsigned
        bool withProxy;
        bool connected;
    };
    const Case cases[] = {
        {WBEM_S_NO_ERROR, true, true},
        {WBEM_S_NO_ERROR, false, false},        // a success without a proxy
        {WBEM_E_ACCESS_DENIED, false, false},   // a failure
        {WBEM_E_INVALID_NAMESPACE, true, false} // a failure that still left a proxy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.hr);
        ScriptedLocator script;
        script.hr = static_cast<HRESULT>(c.hr);
        script.services = c.withProxy ? wmi.services : nullptr;
        {
            platform::Win32WmiLocator locator(&script);
            script.AddRef(); // the wrapper's reference
            std::unique_ptr<platform::WmiServices> services = locator.ConnectServer(L"root\\cimv2");
            EXPECT_TRUE(script.argumentsAsExpected);
            // WBEM_FLAG_CONNECT_USE_MAX_WAIT, and no other flag.
            EXPECT_EQ(script.flagsSeen, 0x80);
            EXPECT_EQ(services != nullptr, c.connected);
            EXPECT_EQ(References(wmi.services), before + (c.connected ? 1 : 0));
        }
        EXPECT_EQ(References(wmi.services), before);
        EXPECT_EQ(script.references, 1u);
    }
}

TEST(Win32WmiOwnershipTest, AReferenceWhoseOwnerCannotBeAllocatedIsReleased) {
    RealWmi wmi;
    ASSERT_NE(wmi.instance, nullptr);
    ASSERT_NE(wmi.services, nullptr);
    const ULONG instanceBefore = References(wmi.instance);
    const ULONG servicesBefore = References(wmi.services);

    ScriptedEnumerator enumeratorScript;
    enumeratorScript.returned = 1;
    enumeratorScript.object = wmi.instance;
    ScriptedLocator locatorScript;
    locatorScript.services = wmi.services;
    {
        platform::Win32WmiEnumerator enumerator(&enumeratorScript);
        enumeratorScript.AddRef();
        platform::Win32WmiLocator locator(&locatorScript);
        locatorScript.AddRef();
        const std::wstring ns = L"root\\cimv2";
        std::unique_ptr<platform::WmiClassObject> object;
        std::unique_ptr<platform::WmiServices> services;
        bool nextThrew = false;
        bool connectThrew = false;
        {
            FailingAllocations failing;
            try {
                enumerator.Next(platform::WBEM_INFINITE, object);
            } catch (const std::bad_alloc&) {
                nextThrew = true;
            }
            try {
                services = locator.ConnectServer(ns);
            } catch (const std::bad_alloc&) {
                connectThrew = true;
            }
        }
        EXPECT_TRUE(nextThrew);
        EXPECT_TRUE(connectThrew);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(services, nullptr);
    }
    EXPECT_EQ(References(wmi.instance), instanceBefore);
    EXPECT_EQ(References(wmi.services), servicesBefore);
}

TEST(Win32WmiOwnershipTest, AByteArrayWhoseCopyCannotBeAllocatedIsLeftUnlocked) {
    SAFEARRAYBOUND bound = {4096, 0};
    SAFEARRAY* array = ::SafeArrayCreate(::VT_UI1, 1, &bound);
    ASSERT_NE(array, nullptr);
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = ::VT_ARRAY | ::VT_UI1;
    V_ARRAY(&v) = array;
    platform::Variant out;
    bool threw = false;
    {
        FailingAllocations failing;
        try {
            platform::ToOsVariant(v, out);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(array->cLocks, 0u);
    // A locked array could not be freed.
    EXPECT_EQ(::VariantClear(&v), S_OK);
}

} // namespace
