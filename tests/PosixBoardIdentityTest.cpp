// Board identity through the posix backend's own WMI: fixture sysfs trees and
// this machine's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller/Controller.h"
#include "platform/posix/PosixOs.h"
#include "support/SmbiosTables.h"
#include "support/TempDir.h"
#include "support/TestModel.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Two sockets with distinct board names, so a wrong match gives the wrong socket and not just an
// empty result.
const char kMap[] = "<?xml version=\"1.0\"?>\n"
                    "<Boards>\n"
                    " <CPU>\n"
                    "  <CPUChip Socket=\"AM4\"><MBID Scope=\"All\">X370 B450</MBID></CPUChip>\n"
                    "  <CPUChip Socket=\"SP3r2\"><MBID Scope=\"All\">Z901 Z902</MBID></CPUChip>\n"
                    " </CPU>\n"
                    "</Boards>\n";

// Writes a sysfs tree with an SMBIOS table naming `product`, when given, and
// cpu0's caches.
void WriteSysfs(const TempDir& sys, const std::string* product) {
    // Without a product neither DMI file is written, which stands for a machine whose table cannot
    // be read. The cache files below are written either way.
    if (product != nullptr) {
        // An SMBIOS 3 entry point: the `_SM3_` anchor, 0x18 bytes long, with major and minor
        // version in bytes 7 and 8. The remaining bytes, checksum included, stay zero.
        std::vector<uint8_t> entry = {'_', 'S', 'M', '3', '_'};
        entry.resize(0x18, 0);
        entry[7] = 3;
        entry[8] = 4;
        sys.Write("firmware/dmi/tables/smbios_entry_point", entry);
        sys.Write("firmware/dmi/tables/DMI",
                  fake::Concat({fake::SmbiosStructure(0, 0, {1, 2, 0, 0}, {"Vendor", "1.0"}),
                                fake::BaseboardStructure(0x0200, "Maker", *product),
                                fake::EndOfTable()}));
    }
    // Level, type and size as sysfs spells them, one row per index directory. The loop bound below
    // must match the number of rows.
    const char* caches[][3] = {{"1", "Data", "32K"},
                               {"1", "Instruction", "32K"},
                               {"2", "Unified", "1024K"},
                               {"3", "Unified", "32768K"}};
    for (int i = 0; i < 4; ++i) {
        const std::string d = "devices/system/cpu/cpu0/cache/index" + std::to_string(i);
        sys.Write(d + "/level", std::string(caches[i][0]) + "\n");
        sys.Write(d + "/type", std::string(caches[i][1]) + "\n");
        sys.Write(d + "/size", std::string(caches[i][2]) + "\n");
    }
}

class PosixBoardIdentityTest : public ::testing::Test {
protected:
    // The OS object is shared by the whole process, so its sysfs root is saved here and put back
    // in the destructor. m_savedRoot is initialised from m_os and must stay declared after it.
    PosixBoardIdentityTest()
        : m_os(static_cast<platform::PosixOs&>(platform::DefaultOs())),
          m_savedRoot(m_os.SysfsRoot()) {
        m_os.CoInitialize();
    }
    ~PosixBoardIdentityTest() override {
        m_os.CoUninitialize();
        m_os.SetSysfsRoot(m_savedRoot);
    }

    // g_directory only borrows the characters of the local string. It is set back to null before
    // that string goes away, so no later lookup follows a dangling pointer.
    std::wstring Lookup(const TempDir& mapDir) {
        const std::wstring directory = mapDir.Wide();
        g_directory = directory.c_str();
        const std::wstring socket = Controller::LookupBoardSocket();
        g_directory = nullptr;
        return socket;
    }

    platform::PosixOs& m_os;
    std::string m_savedRoot;
};

// The board name "Maker RV-Z902" is found through the map's entry Z902, which belongs to SP3r2;
// without a table the socket is empty. The cache text does not depend on the table: 32768K / 1024
// gives 32 MBytes both times.
TEST_F(PosixBoardIdentityTest, TextsWithAndWithoutAReadableSmbiosTable) {
    const std::string product = "Maker RV-Z902";
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable table" : "no table");
        TempDir sys, mapDir;
        WriteSysfs(sys, readable ? &product : nullptr);
        m_os.SetSysfsRoot(sys.path.string());
        mapDir.Write("CCD_MB.xml", kMap);
        EXPECT_EQ(Lookup(mapDir), readable ? L"SP3r2" : L"");
        BaseModel model;
        EXPECT_EQ(model.GetL3CacheText(), L"32 MBytes");
    }
}

// Leaves the sysfs root as it was, so results depend on the machine and only their form can be
// checked.
TEST_F(PosixBoardIdentityTest, TextsOnThisMachine) {
    TempDir mapDir;
    mapDir.Write("CCD_MB.xml", kMap);
    // Whatever this machine's board is, the result is empty or one of the map's.
    const std::wstring socket = Lookup(mapDir);
    EXPECT_TRUE(socket.empty() || socket == L"AM4" || socket == L"SP3r2")
        << std::string(socket.begin(), socket.end());
    BaseModel model;
    const std::wstring text = model.GetL3CacheText();
    if (fs::exists("/sys/devices/system/cpu/cpu0/cache/index3/size")) {
        const std::wstring suffix = L" MBytes";
        // Has to stop the test here: with a shorter text the subtraction in the next line would
        // wrap around and substr would throw.
        ASSERT_GT(text.size(), suffix.size()) << std::string(text.begin(), text.end());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
        EXPECT_NE(text.find_first_of(L"0123456789"), std::wstring::npos);
    } else {
        // Without an index3 size file the text may be missing, unknown or still a size, so all
        // three are accepted.
        EXPECT_TRUE(text.empty() || text == L"Unknown!" || text.ends_with(L" MBytes"));
    }
}

} // namespace
