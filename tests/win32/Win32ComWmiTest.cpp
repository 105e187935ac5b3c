// COM and WMI through the Win32 backend, and what the library makes of the
// system's answers. Wine's WMI has an SMBIOS class whose instance holds no
// version and no table, and no cache instances: the library must then give
// an empty socket text and, for the cache, "Unknown!" or the empty text.
#include <windows.h>

#include <gtest/gtest.h>

#include <oleauto.h>

#include <thread>

#include "controller/Controller.h"
#include "detect/SmbiosReader.h"
#include "detect/WmiLimits.h"
#include "platform/Os.h"
#include "platform/win32/Win32Wmi.h"
#include "support/TempDir.h"
#include "support/TestModel.h"
#include "win32/Win32TestNames.h"

namespace {

platform::Os& RealOs() {
    return platform::DefaultOs();
}

// Runs `body` on a thread of its own, which starts without COM.
template <typename Body> void OnFreshThread(Body body) {
    std::thread thread(body);
    thread.join();
}

// COM for the test's own thread.
class ComScope {
public:
    ComScope() : m_result(RealOs().CoInitialize()) {
        EXPECT_EQ(m_result, platform::ComInitResult::Ok);
    }
    ~ComScope() {
        if (m_result != platform::ComInitResult::Refused) {
            RealOs().CoUninitialize();
        }
    }

private:
    platform::ComInitResult m_result;
};

// A connection through the backend, with the library's connection flags.
std::unique_ptr<platform::WmiServices> Connect(const std::wstring& ns) {
    std::unique_ptr<platform::WmiLocator> locator = RealOs().CreateWmiLocator();
    EXPECT_NE(locator, nullptr);
    if (locator == nullptr) {
        return nullptr;
    }
    std::unique_ptr<platform::WmiServices> services = locator->ConnectServer(ns);
    EXPECT_NE(services, nullptr);
    if (services != nullptr) {
        EXPECT_TRUE(
            services->SetProxyBlanket(platform::RPC_C_AUTHN_WINNT, platform::RPC_C_AUTHZ_NONE,
                                      platform::RPC_C_AUTHN_LEVEL_CALL,
                                      platform::RPC_C_IMP_LEVEL_IMPERSONATE, platform::EOAC_NONE));
    }
    return services;
}

TEST(Win32ComTest, CoInitializeReportsFirstAgainAndRefused) {
    OnFreshThread([] {
        EXPECT_EQ(RealOs().CoInitialize(), platform::ComInitResult::Ok);
        EXPECT_EQ(RealOs().CoInitialize(), platform::ComInitResult::AlreadyInitialized);
        RealOs().CoUninitialize();
        RealOs().CoUninitialize();
    });
    OnFreshThread([] {
        // A thread of the other apartment kind.
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(RealOs().CoInitialize(), platform::ComInitResult::Refused);
        ::CoUninitialize();
    });
}

TEST(Win32ComTest, NoLocatorOnAThreadWithoutCom) {
    OnFreshThread([] { EXPECT_EQ(RealOs().CreateWmiLocator(), nullptr); });
}

TEST(Win32WmiTest, TheSmbiosClassAndTheCacheClass) {
    ComScope com;
    std::unique_ptr<platform::WmiServices> wmi = Connect(L"ROOT\\WMI");
    ASSERT_NE(wmi, nullptr);
    std::unique_ptr<platform::WmiEnumerator> tables =
        wmi->CreateInstanceEnum(L"MSSMBios_RawSMBiosTables", 0);
    ASSERT_NE(tables, nullptr);
    std::unique_ptr<platform::WmiClassObject> table;
    ASSERT_TRUE(tables->Next(platform::WBEM_INFINITE, table));
    ASSERT_NE(table, nullptr);
    platform::Variant value;
    value.vt = platform::VT_I4;
    if (win32_tests::RunningUnderWine()) {
        EXPECT_FALSE(table->Get(L"SmbiosMajorVersion", value));
        EXPECT_EQ(value.vt, platform::VT_EMPTY);
        ASSERT_TRUE(table->Get(L"SMBiosData", value));
        EXPECT_EQ(value.vt, platform::VT_NULL);
        EXPECT_TRUE(value.bytes.empty());
    } else {
        EXPECT_TRUE(table->Get(L"SmbiosMajorVersion", value));
        ASSERT_TRUE(table->Get(L"SMBiosData", value));
        EXPECT_EQ(value.vt, platform::VT_ARRAY | platform::VT_UI1);
        EXPECT_FALSE(value.bytes.empty());
    }
    EXPECT_FALSE(tables->Next(platform::WBEM_INFINITE, table));
    EXPECT_EQ(table, nullptr);

    std::unique_ptr<platform::WmiServices> cimv2 = Connect(L"root\\cimv2");
    ASSERT_NE(cimv2, nullptr);
    std::unique_ptr<platform::WmiEnumerator> caches =
        cimv2->CreateInstanceEnum(L"Win32_CacheMemory", 0);
    ASSERT_NE(caches, nullptr);
    if (win32_tests::RunningUnderWine()) {
        std::unique_ptr<platform::WmiClassObject> cache;
        EXPECT_FALSE(caches->Next(platform::WBEM_INFINITE, cache));
        EXPECT_EQ(cache, nullptr);
    }
}

TEST(Win32WmiTest, StringAndIntegerPropertiesArriveAsVariants) {
    ComScope com;
    std::unique_ptr<platform::WmiServices> cimv2 = Connect(L"root\\cimv2");
    ASSERT_NE(cimv2, nullptr);
    std::unique_ptr<platform::WmiEnumerator> processors =
        cimv2->CreateInstanceEnum(L"Win32_Processor", 0);
    ASSERT_NE(processors, nullptr);
    std::unique_ptr<platform::WmiClassObject> processor;
    ASSERT_TRUE(processors->Next(platform::WBEM_INFINITE, processor));
    platform::Variant value;
    ASSERT_TRUE(processor->Get(L"Name", value));
    EXPECT_EQ(value.vt, platform::VT_BSTR);
    EXPECT_FALSE(value.textIsNull);
    EXPECT_FALSE(value.text.empty());
    ASSERT_TRUE(processor->Get(L"NumberOfLogicalProcessors", value));
    EXPECT_EQ(value.vt, platform::VT_I4);
    EXPECT_GT(value.Int32(), 0);
    EXPECT_FALSE(processor->Get(L"NoSuchProperty", value));
    EXPECT_EQ(value.vt, platform::VT_EMPTY);
}

TEST(Win32WmiTest, VariantsOfEveryKindTheLibraryReads) {
    VARIANT v;
    platform::Variant out;

    // A byte array, also one whose index does not start at 0.
    for (const LONG lower : {0L, 7L}) {
        SAFEARRAYBOUND bound = {5, lower};
        SAFEARRAY* array = ::SafeArrayCreate(::VT_UI1, 1, &bound);
        ASSERT_NE(array, nullptr);
        for (LONG i = 0; i < 5; ++i) {
            uint8_t b = static_cast<uint8_t>(0x10 + i);
            LONG index = lower + i;
            ASSERT_EQ(::SafeArrayPutElement(array, &index, &b), S_OK);
        }
        ::VariantInit(&v);
        V_VT(&v) = ::VT_ARRAY | ::VT_UI1;
        V_ARRAY(&v) = array;
        platform::ToOsVariant(v, out);
        EXPECT_EQ(out.vt, 0x2011);
        EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14}));
        ::VariantClear(&v);
    }

    // A text with a NUL inside, and a null text.
    ::VariantInit(&v);
    V_VT(&v) = ::VT_BSTR;
    V_BSTR(&v) = ::SysAllocStringLen(L"L2\0x", 4);
    platform::ToOsVariant(v, out);
    EXPECT_EQ(out.vt, platform::VT_BSTR);
    EXPECT_EQ(out.text, std::wstring(L"L2\0x", 4));
    EXPECT_FALSE(out.textIsNull);
    ::VariantClear(&v);
    V_VT(&v) = ::VT_BSTR;
    V_BSTR(&v) = nullptr;
    platform::ToOsVariant(v, out);
    EXPECT_TRUE(out.textIsNull);
    EXPECT_TRUE(out.text.empty());

    // Numbers: the value union's bytes as they stand.
    ::VariantInit(&v);
    V_VT(&v) = ::VT_I4;
    V_I4(&v) = -5;
    platform::ToOsVariant(v, out);
    EXPECT_EQ(out.vt, platform::VT_I4);
    EXPECT_EQ(out.Int32(), -5);
    V_VT(&v) = ::VT_UI1;
    V_UI1(&v) = 0xAB;
    platform::ToOsVariant(v, out);
    EXPECT_EQ(out.Byte(), 0xAB);
    V_VT(&v) = ::VT_NULL;
    platform::ToOsVariant(v, out);
    EXPECT_EQ(out.vt, platform::VT_NULL);
    EXPECT_TRUE(out.bytes.empty());
}

// The library's own way to enumerate: semi-synchronous, forward only, and a
// Next that waits 5 s at most. The system answers it as it answers a plain
// enumeration.
TEST(Win32WmiTest, TheLibrarysEnumerationFlagsAndTimeoutAreAccepted) {
    ComScope com;
    std::unique_ptr<platform::WmiServices> cimv2 = Connect(L"root\\cimv2");
    ASSERT_NE(cimv2, nullptr);
    std::unique_ptr<platform::WmiEnumerator> processors =
        cimv2->CreateInstanceEnum(L"Win32_Processor", WMI_ENUMERATION_FLAGS);
    ASSERT_NE(processors, nullptr);
    std::unique_ptr<platform::WmiClassObject> processor;
    ASSERT_TRUE(processors->Next(WMI_NEXT_TIMEOUT_MS, processor));
    platform::Variant value;
    EXPECT_TRUE(processor->Get(L"Name", value));
    EXPECT_EQ(value.vt, platform::VT_BSTR);
}

// --- What the library makes of the system's WMI ---

// A host thread that never initialised COM: each query brings its own COM
// and takes it away again.
TEST(Win32WmiTest, AQueryFromAThreadWithoutComIsAnswered) {
    OnFreshThread([] {
        testing_support::BaseModel model;
        const std::wstring name = model.QueryWmiProperty(L"Win32_Processor", L"Name");
        EXPECT_NE(name, L"Unknown!");
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "no COM left behind";
        ::CoUninitialize();
    });
}

TEST(Win32WmiTest, UnderWineTheBoardHasNoSocketAndTheCacheNoText) {
    if (!win32_tests::RunningUnderWine()) {
        GTEST_SKIP() << "Windows has SMBIOS data and cache instances";
    }
    SmbiosReader reader;
    EXPECT_EQ(reader.ReadRawSmbiosTable(), 0);

    // A map file that the board would be looked up in.
    testing_support::TempDir dir("quenmar-win32-");
    dir.Write("CCD_MB.xml", "<?xml version=\"1.0\"?>\n<Boards><CPU>"
                            "<CPUChip Socket=\"AM4\"><MBID Scope=\"All\">X370 B450</MBID>"
                            "</CPUChip></CPU></Boards>\n");
    const std::wstring directory = dir.Wide();
    ASSERT_TRUE(RealOs().FileExists(directory + L"\\CCD_MB.xml"));
    g_directory = directory.c_str();
    EXPECT_EQ(Controller::LookupBoardSocket(), L"");
    g_directory = nullptr;

    testing_support::BaseModel model;
    EXPECT_EQ(model.QueryWmiProperty(L"Win32_CacheMemory", L"MaxCacheSize"), L"Unknown!");
    EXPECT_EQ(model.GetCacheDeviceId(), L"Unknown!");
    EXPECT_EQ(model.GetL3CacheText(), L"");
}

} // namespace
