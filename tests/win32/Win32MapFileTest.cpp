// The board-to-socket map file in a directory whose name the ANSI code page
// cannot spell: it is found and read through the real file system. Wine's
// WMI has no SMBIOS table, so the board comes from the fake OS layer's WMI;
// every file access goes to the Win32 backend.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "controller/Controller.h"
#include "platform/Os.h"
#include "support/FakeOs.h"
#include "support/SmbiosTables.h"
#include "support/TempDir.h"

namespace {

platform::Os& RealOs() {
    return platform::DefaultOs();
}

// The fake OS layer for the board, the real one for files and code pages.
class RealFilesOs : public fake::FakeOs {
public:
    bool FileExists(const std::wstring& path) override { return RealOs().FileExists(path); }
    std::FILE* OpenFileForReading(const std::wstring& path) override {
        return RealOs().OpenFileForReading(path);
    }
    std::string WideToAnsi(const std::wstring& text, platform::CodePage cp) override {
        return RealOs().WideToAnsi(text, cp);
    }
    std::wstring AnsiToWide(const std::string& text, platform::CodePage cp) override {
        return RealOs().AnsiToWide(text, cp);
    }
    wchar_t PathSeparator() override { return RealOs().PathSeparator(); }
};

TEST(Win32MapFileTest, AMapFileUnderANameOutsideTheAnsiCodePageIsRead) {
    testing_support::TempDir temp("quenmar-map-");
    // Greek capital omega and a CJK ideograph: no single-byte code page has
    // both.
    const std::wstring directory = temp.Wide() + L"\\board-\u03A9\u4E2D";
    ASSERT_TRUE(::CreateDirectoryW(directory.c_str(), nullptr));
    const std::wstring path = directory + L"\\CCD_MB.xml";
    std::FILE* out = ::_wfopen(path.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    std::fputs("<?xml version=\"1.0\"?>\n<Boards><CPU><CPUChip Socket=\"AM4\">"
               "<MBID Scope=\"All\">X370 B450</MBID></CPUChip></CPU></Boards>\n",
               out);
    std::fclose(out);

    RealFilesOs os;
    // The narrow path in the system's code page names some other file.
    const std::string narrow = os.WideToAnsi(path, platform::CodePage::System);
    ASSERT_NE(os.AnsiToWide(narrow, platform::CodePage::System), path);
    std::FILE* byNarrowPath = std::fopen(narrow.c_str(), "rb");
    EXPECT_EQ(byNarrowPath, nullptr);
    if (byNarrowPath != nullptr) {
        std::fclose(byNarrowPath);
    }

    os.CoInitialize();
    fake::AddSmbiosTable(os, fake::Concat({fake::BaseboardStructure(0x0200, "Maker", "RV-B450"),
                                           fake::EndOfTable()}));
    g_directory = directory.c_str();
    EXPECT_EQ(Controller::LookupBoardSocket(), L"AM4");
    g_directory = nullptr;
    EXPECT_EQ(os.LiveWmiObjects(), 0);
    os.CoUninitialize();
}

} // namespace
