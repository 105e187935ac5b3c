// The posix backend's WMI stand-in over fixture sysfs trees and this machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/PosixOs.h"
#include "platform/posix/PosixWmi.h"

namespace fs = std::filesystem;
using platform::PosixWmiLocator;
using platform::Variant;
using platform::WmiClassObject;

namespace {

// A temporary directory standing for /sys.
class FixtureSys : public ::testing::Test {
protected:
    // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and
    // m_root may be taken from it only afterwards.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenmar-sys-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Missing parent directories are made first, and an existing file is replaced, which lets a
    // loop of cases write the same path again. The temporary stream closes at the end of the
    // statement, so the bytes are on disk before the code under test reads them.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        const fs::path path = m_root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const std::string& relative, const std::string& text) {
        Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Level and size are strings so that a test can also write values that do not parse. The
    // newline is added because sysfs attributes end with one.
    void WriteCache(int index, const std::string& level, const std::string& type,
                    const std::string& size) {
        const std::string dir = "devices/system/cpu/cpu0/cache/index" + std::to_string(index);
        Write(dir + "/level", level + "\n");
        Write(dir + "/type", type + "\n");
        Write(dir + "/size", size + "\n");
    }

    // Every instance of a class, as the library enumerates them.
    std::vector<std::unique_ptr<WmiClassObject>> Instances(const std::wstring& ns,
                                                           const std::wstring& className) {
        // The locator, the services and the enumerator all end with this function while the
        // returned objects live on, so an object must carry its values itself.
        PosixWmiLocator locator(m_root.string());
        auto services = locator.ConnectServer(ns);
        EXPECT_NE(services, nullptr);
        // ASSERT cannot be used in a function that returns a value, so the null case is left by
        // hand after the EXPECT.
        if (services == nullptr) {
            return {};
        }
        EXPECT_TRUE(
            services->SetProxyBlanket(platform::RPC_C_AUTHN_WINNT, platform::RPC_C_AUTHZ_NONE,
                                      platform::RPC_C_AUTHN_LEVEL_CALL,
                                      platform::RPC_C_IMP_LEVEL_IMPERSONATE, platform::EOAC_NONE));
        auto enumerator = services->CreateInstanceEnum(className, 0);
        // This check applies to every caller, including the tests that expect no instances: a
        // known class without data must give an empty enumeration, not a null enumerator.
        EXPECT_NE(enumerator, nullptr);
        std::vector<std::unique_ptr<WmiClassObject>> all;
        std::unique_ptr<WmiClassObject> object;
        // Next fills object and returns false at the end. Moving the pointer into the list leaves
        // object empty for the following round.
        while (enumerator != nullptr && enumerator->Next(platform::WBEM_INFINITE, object)) {
            all.push_back(std::move(object));
        }
        return all;
    }
    std::vector<std::unique_ptr<WmiClassObject>> SmbiosInstances() {
        return Instances(L"ROOT\\WMI", L"MSSMBios_RawSMBiosTables");
    }

    fs::path m_root;
};

// Builds a 24-byte entry point holding just the anchor and the version. EntryPoint("_SM3_", 7, 3,
// 5) puts 3 at offset 7 and 5 at offset 8. The other bytes stay zero, checksum and length fields
// among them, so the tests that expect an instance rely on a reader that does not verify those.
// The value of majorAt has to leave room for the minor byte inside the 24.
std::vector<uint8_t> EntryPoint(const std::string& anchor, size_t majorAt, uint8_t major,
                                uint8_t minor) {
    std::vector<uint8_t> bytes(anchor.begin(), anchor.end());
    bytes.resize(0x18, 0x00);
    bytes[majorAt] = major;
    bytes[majorAt + 1] = minor;
    return bytes;
}

// The tests only require these bytes to come back unchanged as SMBiosData, so nothing here depends
// on what they mean.
const std::vector<uint8_t> TABLE = {0x02, 0x0F, 0x02, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x0A, 0x00, 'M',  'k',  0x00, 'B',  'd',
                                    0x00, 0x00, 0x7F, 0x04, 0xFF, 0xFE, 0x00, 0x00};

TEST_F(FixtureSys, SmbiosTableWithEachEntryPointKind) {
    struct Case {
        const char* what;
        std::vector<uint8_t> entry;
        uint8_t major;
        uint8_t minor;
    };
    const Case cases[] = {
        {"2.x entry point", EntryPoint("_SM_", 6, 2, 8), 2, 8},
        {"3.x entry point", EntryPoint("_SM3_", 7, 3, 5), 3, 5},
    };
    // Each round overwrites both files, so the second case reads its own entry point and not the
    // one from the round before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("firmware/dmi/tables/smbios_entry_point", c.entry);
        Write("firmware/dmi/tables/DMI", TABLE);
        auto instances = SmbiosInstances();
        ASSERT_EQ(instances.size(), 1u);
        // One Variant takes all three properties in turn, so its type is checked again after each
        // Get before the value is read.
        Variant v;
        ASSERT_TRUE(instances[0]->Get(L"SmbiosMajorVersion", v));
        EXPECT_EQ(v.vt, platform::VT_UI1);
        EXPECT_EQ(v.Byte(), c.major);
        ASSERT_TRUE(instances[0]->Get(L"SmbiosMinorVersion", v));
        EXPECT_EQ(v.vt, platform::VT_UI1);
        EXPECT_EQ(v.Byte(), c.minor);
        ASSERT_TRUE(instances[0]->Get(L"SMBiosData", v));
        EXPECT_EQ(v.vt, 0x2011);
        EXPECT_EQ(v.bytes, TABLE);
    }
}

TEST_F(FixtureSys, SmbiosClassHasNoInstanceWithoutUsableFiles) {
    struct Case {
        const char* what;
        std::vector<uint8_t> entry; // empty: no file
        bool table;
    };
    // The rows that are cut short end between the two version bytes. The 3.x row has 8 bytes, so
    // its major at offset 7 is present and its minor at offset 8 is not; the 2.x row has 7 bytes,
    // with the major at offset 6 and nothing at 7. A reader that checked only the major's offset
    // would run past the end.
    const Case cases[] = {
        {"no files at all", {}, false},
        {"entry point without table", EntryPoint("_SM3_", 7, 3, 0), false},
        {"table without entry point", {}, true},
        {"legacy entry point only", EntryPoint("_DMI_", 6, 2, 0), true},
        {"3.x entry point cut short", {'_', 'S', 'M', '3', '_', 0x00, 0x18, 0x03}, true},
        {"2.x entry point cut short", {'_', 'S', 'M', '_', 0x00, 0x1F, 0x02}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from nothing, or a table or entry point from an earlier row would
        // complete a case that is meant to lack it. In the first round there is no directory yet,
        // which remove_all accepts.
        fs::remove_all(m_root / "firmware");
        if (!c.entry.empty()) {
            Write("firmware/dmi/tables/smbios_entry_point", c.entry);
        }
        if (c.table) {
            Write("firmware/dmi/tables/DMI", TABLE);
        }
        EXPECT_TRUE(SmbiosInstances().empty());
    }
}

TEST_F(FixtureSys, UnknownPropertyFailsAndClearsTheValue) {
    Write("firmware/dmi/tables/smbios_entry_point", EntryPoint("_SM_", 6, 2, 7));
    Write("firmware/dmi/tables/DMI", TABLE);
    auto instances = SmbiosInstances();
    ASSERT_EQ(instances.size(), 1u);
    Variant v;
    // Filled with an unrelated value first, so that a Get which merely returned false and left the
    // old contents would be caught.
    v.vt = platform::VT_I4;
    v.bits = 7;
    EXPECT_FALSE(instances[0]->Get(L"DmiRevision", v));
    EXPECT_EQ(v.vt, platform::VT_EMPTY);
    EXPECT_EQ(v.bits, 0u);
    EXPECT_TRUE(instances[0]->Get(L"smbiosdata", v)) << "property names ignore case";
}

TEST_F(FixtureSys, CacheLevelsInLevelOrderWithKilobyteSizes) {
    // Directory order is not level order; level 1 adds data and instruction.
    WriteCache(3, "3", "Unified", "30720K");
    WriteCache(0, "1", "Data", "48K");
    WriteCache(2, "2", "Unified", "1280K");
    WriteCache(1, "1", "Instruction", "32K");
    auto instances = Instances(L"root\\cimv2", L"Win32_CacheMemory");
    // Four cache directories give three instances, as the two of level 1 are merged into one.
    ASSERT_EQ(instances.size(), 3u);
    // In kilobytes: level 1 is 48 + 32 = 80, the others are taken as they are. The position in
    // this list is also the number at the end of DeviceID, which starts at 0 for level 1.
    const int32_t sizes[] = {80, 1280, 30720};
    for (size_t i = 0; i < instances.size(); ++i) {
        SCOPED_TRACE(i);
        Variant v;
        ASSERT_TRUE(instances[i]->Get(L"DeviceID", v));
        EXPECT_EQ(v.vt, platform::VT_BSTR);
        EXPECT_EQ(v.text, L"Cache Memory " + std::to_wstring(i));
        ASSERT_TRUE(instances[i]->Get(L"MaxCacheSize", v));
        EXPECT_EQ(v.vt, platform::VT_I4);
        EXPECT_EQ(v.Int32(), sizes[i]);
        EXPECT_FALSE(instances[i]->Get(L"Purpose", v));
    }
}

TEST_F(FixtureSys, CacheEntriesThatCannotBeReadAreLeftOut) {
    WriteCache(0, "1", "Data", "32K");
    // The suffix is a factor: 2M is 2 * 1024 = 2048 kilobytes, the value checked at the end.
    WriteCache(1, "2", "Unified", "2M");
    WriteCache(2, "x", "Unified", "8K");                        // unreadable level
    WriteCache(3, "3", "Unified", "lots");                      // unreadable size
    Write("devices/system/cpu/cpu0/cache/index4/level", "3\n"); // no size file
    auto instances = Instances(L"root\\cimv2", L"Win32_CacheMemory");
    // Levels 1 and 2 remain. Both directories of level 3 lack a usable size, so that level must
    // vanish altogether and not appear with a size of 0.
    ASSERT_EQ(instances.size(), 2u);
    Variant v;
    ASSERT_TRUE(instances[1]->Get(L"MaxCacheSize", v));
    EXPECT_EQ(v.Int32(), 2048);
}

TEST_F(FixtureSys, CacheClassHasNoInstanceWithoutSysfs) {
    // The fixture root exists but is empty. Connecting and enumerating still succeed, and only the
    // list has no entries.
    EXPECT_TRUE(Instances(L"root\\cimv2", L"Win32_CacheMemory").empty());
}

TEST_F(FixtureSys, OnlyTheTwoNamespacesAndTheirClassesAnswer) {
    PosixWmiLocator locator(m_root.string());
    // Namespace names are compared without regard to case, and the whole name has to match: "root"
    // alone is refused below.
    EXPECT_NE(locator.ConnectServer(L"root\\wmi"), nullptr);
    EXPECT_NE(locator.ConnectServer(L"ROOT\\CIMV2"), nullptr);
    EXPECT_EQ(locator.ConnectServer(L"root\\default"), nullptr);
    EXPECT_EQ(locator.ConnectServer(L"root"), nullptr);
    EXPECT_EQ(locator.ConnectServer(L""), nullptr);

    auto wmi = locator.ConnectServer(L"ROOT\\WMI");
    auto cimv2 = locator.ConnectServer(L"root\\cimv2");
    // The root is empty here, yet a known class gets an enumerator. Null is kept for a class that
    // the namespace does not have, which includes a class belonging to the other namespace.
    EXPECT_NE(wmi->CreateInstanceEnum(L"mssmbios_rawsmbiostables", 0), nullptr);
    EXPECT_EQ(wmi->CreateInstanceEnum(L"Win32_CacheMemory", 0), nullptr);
    EXPECT_EQ(cimv2->CreateInstanceEnum(L"MSSMBios_RawSMBiosTables", 0), nullptr);
    EXPECT_EQ(cimv2->CreateInstanceEnum(L"Win32_Processor", 0), nullptr);
}

TEST_F(FixtureSys, OsHandsOutLocatorsOnlyWithComOnTheThread) {
    WriteCache(0, "1", "Data", "32K");
    platform::PosixOs os;
    // Set before the locator is created, so that the locator reads the fixture tree and not the
    // machine's own /sys. The size of 32 read further down comes from the file written above.
    os.SetSysfsRoot(m_root.string());
    EXPECT_EQ(os.CreateWmiLocator(), nullptr);
    ASSERT_EQ(os.CoInitialize(), platform::ComInitResult::Ok);
    auto locator = os.CreateWmiLocator();
    ASSERT_NE(locator, nullptr);
    // The test keeps no services object once the enumerator exists, so the enumerator has to work
    // without one in the caller's hands.
    auto enumerator =
        locator->ConnectServer(L"root\\cimv2")->CreateInstanceEnum(L"Win32_CacheMemory", 0);
    std::unique_ptr<WmiClassObject> object;
    ASSERT_TRUE(enumerator->Next(platform::WBEM_INFINITE, object));
    Variant v;
    ASSERT_TRUE(object->Get(L"MaxCacheSize", v));
    EXPECT_EQ(v.Int32(), 32);
    os.CoUninitialize();
    EXPECT_EQ(os.CreateWmiLocator(), nullptr);
}

// This machine's own sysfs, whether or not its firmware tables are readable.
TEST(PosixWmiOnThisMachine, AnswersFromTheRealSysfs) {
    // Without an argument the locator reads the real /sys, so the checks below are limited to what
    // holds on any machine.
    PosixWmiLocator locator;
    {
        auto enumerator =
            locator.ConnectServer(L"ROOT\\WMI")->CreateInstanceEnum(L"MSSMBios_RawSMBiosTables", 0);
        ASSERT_NE(enumerator, nullptr);
        std::unique_ptr<WmiClassObject> object;
        // Linux usually lets only root read these files, so the outcome depends on who runs the
        // test.
        const bool readable = std::ifstream("/sys/firmware/dmi/tables/DMI").good() &&
                              std::ifstream("/sys/firmware/dmi/tables/smbios_entry_point").good();
        const bool found = enumerator->Next(platform::WBEM_INFINITE, object);
        if (found) {
            Variant v;
            ASSERT_TRUE(object->Get(L"SMBiosData", v));
            EXPECT_EQ(v.vt, 0x2011);
            ASSERT_TRUE(object->Get(L"SmbiosMajorVersion", v));
            EXPECT_GE(v.Byte(), 2);
        }
        // The implication goes one way: unreadable files must give no instance, but readable ones
        // are not required to give one.
        if (!readable) {
            EXPECT_FALSE(found);
        }
    }
    {
        auto enumerator =
            locator.ConnectServer(L"root\\cimv2")->CreateInstanceEnum(L"Win32_CacheMemory", 0);
        ASSERT_NE(enumerator, nullptr);
        std::unique_ptr<WmiClassObject> object;
        // A machine that exposes no cache entries, as some virtual ones do, passes with no rounds
        // at all. Where there are instances, their numbers must run from 0 without a gap and each
        // size must be positive.
        for (int i = 0; enumerator->Next(platform::WBEM_INFINITE, object); ++i) {
            Variant v;
            ASSERT_TRUE(object->Get(L"DeviceID", v));
            EXPECT_EQ(v.text, L"Cache Memory " + std::to_wstring(i));
            ASSERT_TRUE(object->Get(L"MaxCacheSize", v));
            EXPECT_GT(v.Int32(), 0);
        }
    }
}

} // namespace
