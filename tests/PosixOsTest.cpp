// The posix backend's small services: COM counts, affinity, BSTR strings,
// narrow text, files, CPUID and sleeping.
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/posix/PosixOs.h"

using platform::CodePage;
using platform::ComInitResult;
using platform::PosixOs;

namespace {

// A null locator is the probe here for a thread whose count of initialisations is zero.
// AlreadyInitialized counts as well, so each of the two calls needs its own CoUninitialize.
TEST(PosixOsCom, InitialisationIsCountedPerThread) {
    PosixOs os;
    EXPECT_EQ(os.CreateWmiLocator(), nullptr) << "no COM on this thread yet";
    EXPECT_EQ(os.CoInitialize(), ComInitResult::Ok);
    EXPECT_EQ(os.CoInitialize(), ComInitResult::AlreadyInitialized);

    // Both start at the value the checks below reject, so a thread body that failed to write them
    // would show.
    ComInitResult otherFirst = ComInitResult::Refused;
    bool otherLocator = true;
    // The main thread has two initialisations open at this point. A count shared between threads
    // would give the new thread a locator and AlreadyInitialized instead of Ok.
    std::thread([&] {
        otherLocator = os.CreateWmiLocator() != nullptr;
        otherFirst = os.CoInitialize();
        os.CoUninitialize();
    }).join();
    EXPECT_FALSE(otherLocator);
    EXPECT_EQ(otherFirst, ComInitResult::Ok);

    os.CoUninitialize();
    EXPECT_NE(os.CreateWmiLocator(), nullptr) << "one initialisation still open";
    os.CoUninitialize();
    EXPECT_EQ(os.CreateWmiLocator(), nullptr);
    os.CoUninitialize(); // one too many is harmless
    // Ok shows that the surplus call left the count at zero: had it dropped to -1, this call would
    // only have brought it back to 0.
    EXPECT_EQ(os.CoInitialize(), ComInitResult::Ok);
    os.CoUninitialize();
}

TEST(PosixOsAffinity, SetAndGetRoundTripAndForeignProcessorsAreRefused) {
    PosixOs os;
    uint64_t original = 0;
    ASSERT_TRUE(os.GetProcessAffinityMask(original));
    ASSERT_NE(original, 0u);
    // Isolates the lowest set bit: for 0b1100, ~x + 1 ends in 0100, and the AND leaves 0b0100. It
    // needs a nonzero mask, hence the assertion before it.
    const uint64_t lowest = original & (~original + 1);

    uint64_t previous = 0;
    ASSERT_TRUE(os.SetThreadAffinityMask(lowest, previous));
    EXPECT_EQ(previous, original);
    uint64_t now = 0;
    // Despite its name, the getter reports the calling thread's own CPU set: it returns the mask
    // that was just set for this thread alone.
    ASSERT_TRUE(os.GetProcessAffinityMask(now));
    EXPECT_EQ(now, lowest);
    // The count of trailing zeros turns the one-bit mask into a processor number, 0b0100 into 2.
    EXPECT_EQ(sched_getcpu(), __builtin_ctzll(lowest)) << "the thread runs there";

    // A marker unlike the real masks in play, so that a write to the output by the refused call
    // would be seen.
    previous = 0x55;
    EXPECT_FALSE(os.SetThreadAffinityMask(0, previous));
    EXPECT_EQ(previous, 0x55u) << "a refused mask reports nothing";
    // A processor that this machine or this thread's cpuset lacks.
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    // Bit 63 stands for processor 63, which could exist on a machine with 64 or more. The mask
    // also holds a processor that is present: the kernel would accept such a mask and drop the
    // absent one, while the backend has to refuse it whole.
    if (processors < 64) {
        const uint64_t absent = uint64_t{1} << 63;
        EXPECT_FALSE(os.SetThreadAffinityMask(lowest | absent, previous));
        ASSERT_TRUE(os.GetProcessAffinityMask(now));
        EXPECT_EQ(now, lowest) << "a refused mask changes nothing";
    }

    // Later tests run on this same thread, so it must get its full CPU set back.
    ASSERT_TRUE(os.SetThreadAffinityMask(original, previous));
    EXPECT_EQ(previous, lowest);
    ASSERT_TRUE(os.GetProcessAffinityMask(now));
    EXPECT_EQ(now, original);
}

// The restore sets the thread's earlier CPU set and keeps it; an empty mask
// is refused and changes nothing.
TEST(PosixOsAffinity, TheRestoreGivesTheEarlierSetBack) {
    PosixOs os;
    uint64_t original = 0;
    ASSERT_TRUE(os.GetProcessAffinityMask(original));
    ASSERT_NE(original, 0u);
    const uint64_t lowest = original & (~original + 1);
    uint64_t previous = 0;
    ASSERT_TRUE(os.SetThreadAffinityMask(lowest, previous));
    EXPECT_FALSE(os.RestoreThreadAffinity(0));
    uint64_t now = 0;
    ASSERT_TRUE(os.GetProcessAffinityMask(now));
    EXPECT_EQ(now, lowest);
    // The set call above stored the original mask in previous, which makes it the value to
    // restore.
    EXPECT_TRUE(os.RestoreThreadAffinity(previous));
    ASSERT_TRUE(os.GetProcessAffinityMask(now));
    EXPECT_EQ(now, original);
}

// Only the calling thread moves: another thread keeps the CPU set it had.
TEST(PosixOsAffinity, SettingTheAffinityLeavesOtherThreadsAlone) {
    PosixOs os;
    uint64_t original = 0;
    ASSERT_TRUE(os.GetProcessAffinityMask(original));
    const uint64_t lowest = original & (~original + 1);
    std::mutex lock;
    std::condition_variable changed;
    bool moved = false;
    uint64_t seenByOther = 0;
    // The thread has to start before the affinity changes: a new thread inherits its creator's CPU
    // set, so one started later would see only the lowest processor.
    std::thread other([&] {
        std::unique_lock wait(lock);
        // The predicate also covers a notification sent before this thread begins to wait.
        changed.wait(wait, [&] { return moved; });
        PosixOs().GetProcessAffinityMask(seenByOther);
    });
    uint64_t previous = 0;
    ASSERT_TRUE(os.SetThreadAffinityMask(lowest, previous));
    {
        std::lock_guard hold(lock);
        moved = true;
    }
    changed.notify_one();
    other.join();
    EXPECT_EQ(seenByOther, original);
    // One variable is both the mask to set and the output; what is written to it is not used
    // afterwards.
    ASSERT_TRUE(os.SetThreadAffinityMask(previous, previous));
}

// The code units, the byte-length prefix and the terminator of a BSTR.
void ExpectBstr(BSTR text, const std::u16string& units) {
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_NE(text, nullptr);
    uint32_t byteLength;
    // The length lies in the four bytes before the address that the BSTR points to. It counts
    // bytes without the terminator, so "N/A" stores 6.
    std::memcpy(&byteLength, reinterpret_cast<const unsigned char*>(text) - 4, 4);
    EXPECT_EQ(byteLength, units.size() * 2);
    EXPECT_EQ(SysStringLen(text), units.size());
    // The explicit length keeps embedded zeros in the comparison.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), units.size()), units);
    EXPECT_EQ(text[units.size()], 0);
}

TEST(PosixOsBstr, LayoutAndUtf16Conversion) {
    PosixOs os;
    // The length counts wchar_t characters, which are 32 bits wide here, while units holds the
    // UTF-16 result. The two differ beyond U+FFFF: three characters around U+1F600 become four
    // units.
    struct Case {
        const wchar_t* text;
        uint32_t length;
        std::u16string units;
    };
    // For U+1F600, subtracting 0x10000 leaves 0xF600; its upper ten bits 0x3D give 0xD83D and its
    // lower ten bits 0x200 give 0xDE00. U+10000 and U+10FFFF are the two ends of the range that
    // needs pairs.
    const Case cases[] = {
        {L"N/A", 3, u"N/A"},
        {L"", 0, u""},
        {L"a\0b", 3, std::u16string(u"a\0b", 3)},
        {L"\u00e9\u20ac", 2, u"\u00e9\u20ac"},
        {L"x\U0001F600y", 3, u"x\xD83D\xDE00y"},
        {L"\U0010FFFF", 1, u"\xDBFF\xDFFF"},
        {L"\U00010000", 1, u"\xD800\xDC00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.units));
        BSTR b = os.SysAllocStringLen(c.text, c.length);
        ExpectBstr(b, c.units);
        os.SysFreeString(b);
    }
    // One past the last code point: it has no UTF-16 form and becomes U+FFFD, while the character
    // after it is kept.
    const wchar_t beyond[] = {static_cast<wchar_t>(0x110000), L'z'};
    BSTR b = os.SysAllocStringLen(beyond, 2);
    ExpectBstr(b, u"\xFFFDz");
    os.SysFreeString(b);

    // A null source with a length still allocates: four zero units, with a byte length of 8.
    b = os.SysAllocStringLen(nullptr, 4);
    ExpectBstr(b, std::u16string(4, u'\0'));
    os.SysFreeString(b);
    os.SysFreeString(nullptr);
}

TEST(PosixOsText, NarrowTextIsUtf8ElseLatin1) {
    PosixOs os;
    struct Case {
        std::string narrow;
        std::wstring wide;
    };
    // Decoded without checks, the overlong pair would give '/', the surrogate bytes U+D800 and the
    // last four-byte form U+110000, so these rows show that the decoder tests ranges as well as
    // the bit pattern.
    const Case cases[] = {
        {"Intel(R) Core(TM)", L"Intel(R) Core(TM)"},
        {"", L""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", L"caf\u00e9 \u20ac \U0001F600"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        // Not UTF-8: every byte becomes the Latin-1 character of its value.
        {"caf\xE9", L"caf\u00e9"},
        {"\xC3", L"\u00c3"},                               // cut short
        {"\xC0\xAF", L"\u00c0\u00af"},                     // overlong
        {"\xED\xA0\x80", L"\u00ed\u00a0\u0080"},           // a surrogate
        {"\xF4\x90\x80\x80", L"\u00f4\u0090\u0080\u0080"}, // above U+10FFFF
        {"\xFF\xFE", L"\u00ff\u00fe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.narrow));
        EXPECT_EQ(os.AnsiToWide(c.narrow, CodePage::Thread), c.wide);
        EXPECT_EQ(os.AnsiToWide(c.narrow, CodePage::System), c.wide);
    }
    EXPECT_EQ(os.WideToAnsi(L"caf\u00e9 \U0001F600", CodePage::System),
              "caf\xC3\xA9 \xF0\x9F\x98\x80");
    // In this direction there is no fallback encoding: each character without a UTF-8 form turns
    // into one question mark.
    const std::wstring bad = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(os.WideToAnsi(bad, CodePage::System), "a??");
}

TEST(PosixOsFiles, AnyEntryKindExists) {
    PosixOs os;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    EXPECT_TRUE(os.FileExists(dir.wstring()));
    EXPECT_TRUE(os.FileExists(L"/proc/self/status"));
    EXPECT_FALSE(os.FileExists((dir / "quenmar-surely-absent/CCD_MB.xml").wstring()));
    EXPECT_FALSE(os.FileExists(L""));
    // The length of 7 keeps the zero and the "/x" after it. A path cut at the zero would be
    // "/tmp", which exists, so the name has to be refused before it reaches a C string call.
    EXPECT_FALSE(os.FileExists(std::wstring(L"/tmp\0/x", 7)));
    EXPECT_EQ(os.PathSeparator(), L'/');
}

TEST(PosixOsFiles, AFileOpensByItsWidePath) {
    PosixOs os;
    // A directory name with a character beyond Latin-1, as UTF-8 on disk.
    const std::string tmp = std::filesystem::temp_directory_path().string();
    // The process id keeps runs at the same time out of each other's directory.
    const std::string id = std::to_string(getpid());
    const std::string dir = tmp + "/quenmar-\xCE\xA9-" + id;
    // Widening byte by byte is right for ASCII only, so the omega is written as a wide literal and
    // not copied from dir.
    const std::wstring wideDir = std::wstring(tmp.begin(), tmp.end()) + L"/quenmar-\u03a9-" +
                                 std::wstring(id.begin(), id.end());
    std::filesystem::create_directories(dir);
    std::FILE* out = std::fopen((dir + "/CCD_MB.xml").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("<x/>", out);
    std::fclose(out);

    const std::wstring wide = wideDir + L"/CCD_MB.xml";
    std::FILE* in = os.OpenFileForReading(wide);
    ASSERT_NE(in, nullptr);
    // Zeroed and longer than the four bytes in the file, so the text stays terminated for the
    // string comparison.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, in), 4u);
    EXPECT_STREQ(text, "<x/>");
    std::fclose(in);
    EXPECT_EQ(os.OpenFileForReading(wideDir + L"/absent.xml"), nullptr);
    EXPECT_EQ(os.OpenFileForReading(L""), nullptr);
    // Cut at the zero, this would name the file that was just read, and the open would succeed.
    EXPECT_EQ(os.OpenFileForReading(wide + std::wstring(L"\0x", 2)), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(PosixOsCpu, CpuidAndSleep) {
    PosixOs os;
    const platform::CpuidRegs vendor = os.Cpuid(0, 0);
    EXPECT_GE(vendor.eax, 1u);
    char name[13] = {};
    // Leaf 0 returns the vendor name in the order EBX, EDX, ECX; the thirteenth byte of name stays
    // zero as the terminator.
    std::memcpy(name, &vendor.ebx, 4);
    std::memcpy(name + 4, &vendor.edx, 4);
    std::memcpy(name + 8, &vendor.ecx, 4);
    EXPECT_TRUE(std::strcmp(name, "GenuineIntel") == 0 || std::strcmp(name, "AuthenticAMD") == 0)
        << name;

    const auto start = std::chrono::steady_clock::now();
    os.Sleep(20);
    // Only the lower bound is checked, since a loaded machine may wake the thread much later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(PosixOsDefault, IsThePosixBackend) {
    // The cast gives null for any other backend type. The second check requires one shared object,
    // not a new one for each call.
    EXPECT_NE(dynamic_cast<PosixOs*>(&platform::DefaultOs()), nullptr);
    EXPECT_EQ(&platform::DefaultOs(), &platform::DefaultOs());
}

} // namespace
