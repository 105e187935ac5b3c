// BSTRs, code pages, file-system entries and CPUID through the Win32 backend.
#include <windows.h>

#include <gtest/gtest.h>

#include <oleauto.h>

#include <cstring>

#include "platform/Os.h"
#include "support/TempDir.h"

namespace {

platform::Os& RealOs() {
    return platform::DefaultOs();
}

TEST(Win32TextTest, BstrsAreOleAutomationStrings) {
    // The explicit length carries the text past its embedded null: 3 characters, which are 6 bytes
    // at 2 bytes per wchar_t.
    BSTR text = RealOs().SysAllocStringLen(L"a\0b", 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(::SysStringLen(text), 3u);
    EXPECT_EQ(::SysStringByteLen(text), 6u);
    EXPECT_EQ(std::wstring(text, 3), std::wstring(L"a\0b", 3));
    EXPECT_EQ(text[3], L'\0');
    // Freed by the system's own SysFreeString, as a host frees it.
    ::SysFreeString(text);

    // Without a source text only the length is given; it counts 4 characters and leaves out the
    // terminator.
    BSTR zeroed = RealOs().SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(::SysStringLen(zeroed), 4u);
    RealOs().SysFreeString(zeroed);
    // The opposite direction: a string that the system allocated is freed through the backend. The
    // null after it must be accepted too.
    RealOs().SysFreeString(::SysAllocString(L"from oleaut32"));
    RealOs().SysFreeString(nullptr);
}

TEST(Win32TextTest, TheThreadsCodePageAndTheSystemsAreApart) {
    const LCID saved = ::GetThreadLocale();
    const LCID russian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), SORT_DEFAULT);
    // With 1251 as the system's code page both conversions would agree and the EXPECT_NE checks
    // below would fail. The skip comes before the locale changes, so there is nothing to restore.
    if (::GetACP() == 1251) {
        GTEST_SKIP() << "the system's code page is already 1251";
    }
    ASSERT_TRUE(::SetThreadLocale(russian));
    // In code page 1251, which the Russian locale selects for this thread, the byte 0xC0 is
    // U+0410.
    const std::string cyrillicA = "\xC0";
    EXPECT_EQ(RealOs().AnsiToWide(cyrillicA, platform::CodePage::Thread), L"\x0410");
    EXPECT_NE(RealOs().AnsiToWide(cyrillicA, platform::CodePage::System), L"\x0410");
    EXPECT_EQ(RealOs().WideToAnsi(L"\x0410", platform::CodePage::Thread), cyrillicA);
    EXPECT_NE(RealOs().WideToAnsi(L"\x0410", platform::CodePage::System), cyrillicA);
    if (::GetACP() == 1252) {
        // Code page 1252 maps the same byte to U+00C0 instead.
        EXPECT_EQ(RealOs().AnsiToWide(cyrillicA, platform::CodePage::System), L"\xC0");
    }
    ::SetThreadLocale(saved);
}

TEST(Win32TextTest, TextsKeepTheirLengthBothWays) {
    for (const platform::CodePage cp : {platform::CodePage::Thread, platform::CodePage::System}) {
        EXPECT_EQ(RealOs().AnsiToWide("", cp), L"");
        EXPECT_EQ(RealOs().WideToAnsi(L"", cp), "");
        // 11 visible characters, a null and an x make 13; without the explicit length the string
        // would end at the null. The text is plain ASCII, so both code pages must give the same
        // result.
        const std::string narrow("Core(TM) i9\0x", 13);
        const std::wstring wide(L"Core(TM) i9\0x", 13);
        EXPECT_EQ(RealOs().AnsiToWide(narrow, cp), wide);
        EXPECT_EQ(RealOs().WideToAnsi(wide, cp), narrow);
    }
}

TEST(Win32TextTest, FileSystemEntries) {
    EXPECT_EQ(RealOs().PathSeparator(), L'\\');
    testing_support::TempDir dir("quenmar-files-");
    dir.Write("CCD_MB.xml", "<Boards/>");
    const std::wstring directory = dir.Wide();
    // A directory counts as existing, not just a regular file.
    EXPECT_TRUE(RealOs().FileExists(directory));
    EXPECT_TRUE(RealOs().FileExists(directory + L"\\CCD_MB.xml"));
    EXPECT_FALSE(RealOs().FileExists(directory + L"\\missing.xml"));
    EXPECT_FALSE(RealOs().FileExists(L""));
}

TEST(Win32TextTest, CpuidTakesLeafAndSubleaf) {
    const platform::CpuidRegs leaf0 = RealOs().Cpuid(0, 0);
    // The vendor text is 12 bytes, taken from EBX, EDX and ECX in that order; the 13th byte stays
    // 0 so that a failure can print it as a C string.
    char vendor[13] = {};
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(vendor[i] >= 0x20 && vendor[i] < 0x7F) << vendor;
    }
    // EAX of leaf 0 is the highest basic leaf, so a value below 0xB means that leaf cannot be
    // queried.
    if (leaf0.eax < 0xB) {
        GTEST_SKIP() << "no topology leaf";
    }
    // The topology leaf echoes its sub-leaf in ECX bits 7:0.
    for (uint32_t subleaf = 0; subleaf < 2; ++subleaf) {
        // If the sub-leaf were not passed on, both rounds could not match, since they expect 0 and
        // then 1.
        EXPECT_EQ(RealOs().Cpuid(0xB, subleaf).ecx & 0xFF, subleaf);
    }
}

} // namespace
