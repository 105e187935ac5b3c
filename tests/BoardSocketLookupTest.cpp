// The board-to-socket lookup: the board id rules, and the lookup over real
// map files in a temporary directory with the board's SMBIOS table in the
// fake WMI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controller/Controller.h"
#include "detect/SocketNames.h"
#include "support/FakeOs.h"
#include "support/ProcessState.h"
#include "support/SmbiosTables.h"
#include "support/TempDir.h"

namespace {

// --- Board id ---

struct BoardIdCase {
    const wchar_t* product;
    const wchar_t* boardId;
};

// The general rule takes seven characters from the first "RV-", or from the start without one, and
// then drops each "RV-" in them. "RV-AB-RV-CD" is cut to "RV-AB-R" and gives "AB-R"; "RV-RV-1"
// gives "1". The rows with a 4Q code match fixed words anywhere in the text and in exact case,
// which is why the lower-case spelling falls back to its first seven characters.
const BoardIdCase kBoardIds[] = {
    {L"RV-B450", L"B450"},
    {L"Maker RV-B450 Gaming", L"B450"},
    {L"RV-X57", L"X57"},
    {L"B450M Pro4", L"B450M P"},
    {L"B450", L"B450"},
    {L"", L""},
    {L"RV-RV-1", L"1"},
    {L"RV-AB-RV-CD", L"AB-R"},
    {L"Carvellin Q7 board", L"4Q51"},
    {L"Carvellin board", L"4Q52"},
    {L"Q7 Carvellin", L"4Q51"},
    {L"TOLVRANE", L"4Q53"},
    {L"TOLVRANE Carvellin", L"4Q52"},
    {L"x TOLVRANE Carvellin Q7", L"4Q51"},
    {L"carvellin Q7", L"carvell"},
    {L"Tolvrane RV-1234", L"1234"},
    {L"q7 Carvellin", L"4Q52"},
};

TEST(BoardIdTest, FollowsTheProductRules) {
    for (const BoardIdCase& c : kBoardIds) {
        SCOPED_TRACE(std::string(c.product, c.product + std::wcslen(c.product)));
        EXPECT_EQ(Controller::GetBoardId(c.product), c.boardId);
    }
}

// --- The lookup ---

constexpr wchar_t kNs[] = L"ROOT\\WMI";

class BoardSocketLookupTest : public ::testing::Test {
protected:
    BoardSocketLookupTest() {
        dir = tempDir.path.string();
        wdir = tempDir.Wide();
        // Puts the fixture's thread into COM before the lookup is called directly. The last test
        // uses a FakeOs without this call to watch the library do it.
        os.CoInitialize();
    }
    // Lookup leaves its directory with the library: forget it.
    void TearDown() override { testing_support::RestoreLibraryState(); }

    std::wstring MapPath() const { return wdir + L"/CCD_MB.xml"; }

    void WriteMap(const std::string& content) {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before a lookup runs. The fake answers only the existence test from AddFile, so both
        // steps are needed.
        std::ofstream(dir + "/CCD_MB.xml", std::ios::binary) << content;
        os.AddFile(MapPath());
    }

    void SetProduct(const std::string& product) {
        fake::AddSmbiosTable(os, fake::Concat({fake::BaseboardStructure(0x0200, "Maker", product),
                                               fake::EndOfTable()}));
    }

    // Runs the lookup as the controller does, with the host's directory.
    std::wstring Lookup(const wchar_t* directory) {
        // The directory goes straight to the library's global, as no initialisation runs here. The
        // default one comes from wdir, a fixture member that is still alive when TearDown resets
        // the library.
        g_directory = directory;
        const std::wstring socket = Controller::LookupBoardSocket();
        EXPECT_EQ(os.LiveWmiObjects(), 0);
        return socket;
    }
    std::wstring Lookup() { return Lookup(wdir.c_str()); }

    fake::FakeOs os;
    testing_support::TempDir tempDir{"quenmar-board-"};
    std::string dir;
    std::wstring wdir;
};

// A map file whose CPU element holds `chips`.
std::string Map(const std::string& chips) {
    return "<?xml version=\"1.0\"?>\n<Boards>\n <CPU>\n" + chips + " </CPU>\n</Boards>\n";
}

TEST_F(BoardSocketLookupTest, WithoutTheMapFileNoWmiIsAsked) {
    SetProduct("RV-B450");
    // Drops the calls recorded during set-up, so the list below holds the lookup's calls alone.
    os.ClearCalls();
    EXPECT_EQ(Lookup(), L"");
    const std::vector<std::string> expected = {"FileExists(" + dir + "/CCD_MB.xml)"};
    EXPECT_EQ(os.Calls(), expected);
}

// The separator is added without a look at the directory's end, so a trailing one is doubled, and
// nullptr counts as an empty directory. None of these paths is known to the fake, so each lookup
// ends after its existence test.
TEST_F(BoardSocketLookupTest, PathIsDirectorySeparatorAndFileName) {
    os.SetPathSeparator(L'\\');
    os.ClearCalls();
    Lookup(L"C:\\Tools");
    Lookup(L"C:\\Tools\\");
    Lookup(nullptr);
    Lookup(L"");
    const std::vector<std::string> expected = {
        "FileExists(C:\\Tools\\CCD_MB.xml)", "FileExists(C:\\Tools\\\\CCD_MB.xml)",
        "FileExists(\\CCD_MB.xml)", "FileExists(\\CCD_MB.xml)"};
    EXPECT_EQ(os.Calls(), expected);
}

// The board id is searched for as a part of the MBID text, so the order of the chips matters: AM4
// wins through "B450M" although SP3r2 lists the exact id.
TEST_F(BoardSocketLookupTest, FindsTheSocketOfTheBoard) {
    SetProduct("Maker RV-B450 Gaming");
    WriteMap(Map("  <CPUChip Socket=\"AM4\">\n   <MBID Scope=\"All\">X370,B450M,A520</MBID>\n"
                 "  </CPUChip>\n  <CPUChip Socket=\"SP3r2\">\n"
                 "   <MBID Scope=\"All\">B550 B450 X570</MBID>\n  </CPUChip>\n"));
    // "B450" is found inside "B450M" under the first chip.
    os.ClearCalls();
    EXPECT_EQ(Lookup(), L"AM4");
    // The SMBIOS read happens once, after the existence test.
    EXPECT_EQ(os.CallsStartingWith("CreateWmiLocator").size(), 1u);
    EXPECT_EQ(os.Calls().front(), "FileExists(" + dir + "/CCD_MB.xml)");
}

// The attributes are called a and b on purpose: the walk goes by the position of an attribute, not
// by its name.
TEST_F(BoardSocketLookupTest, EverySocketTypeGivesTheLibrarysOwnText) {
    for (const wchar_t* socket : BOARD_SOCKETS) {
        const std::string type(socket, socket + std::wcslen(socket));
        SCOPED_TRACE(type);
        // A new fake for each socket keeps the SMBIOS tables of earlier passes out of WMI. The
        // fake created last is the one that serves the library.
        fake::FakeOs local;
        local.CoInitialize();
        // No end-of-table structure follows: a table may stop right after its baseboard.
        fake::AddSmbiosTable(local, fake::BaseboardStructure(1, "M", "RV-Q123"));
        std::ofstream(dir + "/CCD_MB.xml", std::ios::binary)
            << Map("<CPUChip a=\"" + type + "\"><MBID b=\"All\">Q123</MBID></CPUChip>");
        local.AddFile(MapPath());
        // Lookup() is not used here because it checks the fixture's fake for live WMI objects, not
        // the local one.
        g_directory = wdir.c_str();
        const std::wstring result = Controller::LookupBoardSocket();
        EXPECT_EQ(result, socket);
    }
}

// The last two fields have defaults, so most rows give three values. A row that sets whole must
// spell out the product too.
struct MapCase {
    const char* name;
    // A std::string and not a pointer, because one case starts with a NUL byte that would end a C
    // string.
    std::string chips;     // inside <CPU>, unless whole is set
    const wchar_t* socket; // expected
    std::string product = "RV-B450";
    bool whole = false; // chips is the whole file
};

// The cases describe one walk: root of any name, its first CPU child, the first CPUChip in that,
// then the first MBID. From the first CPUChip and the first MBID on, later siblings count whatever
// they are called, but what stands before them is skipped. The first attribute must be a known
// socket or "All", in exact case. The first MBID text that contains the board id decides.
std::vector<MapCase> MapCases() {
    const std::string match = "<MBID Scope=\"All\">B450</MBID>";
    // Some rows need working out. &#77; is M, &#65; is A and &#52; is 4, so the entity row reads
    // AM4, All and <B450>. "Pro  Art" is cut to the seven characters "Pro  Ar", which would not be
    // found if the two blanks in the map became one. "RV-" leaves an empty id, which a plain
    // search would find in any text, so it has to be turned away beforehand.
    return {
        {"only the chip's first attribute is its type",
         "<CPUChip Name=\"x\" Socket=\"AM4\">" + match + "</CPUChip>", L""},
        {"only the MBID's first attribute is its scope",
         "<CPUChip Socket=\"AM4\"><MBID Name=\"x\" Scope=\"All\">B450</MBID></CPUChip>", L""},
        {"socket type in another case", "<CPUChip Socket=\"am4\">" + match + "</CPUChip>", L""},
        {"socket type with a trailing blank", "<CPUChip Socket=\"AM4 \">" + match + "</CPUChip>",
         L""},
        {"All in another case", "<CPUChip Socket=\"AM4\"><MBID Scope=\"all\">B450</MBID></CPUChip>",
         L""},
        {"All with a trailing blank",
         "<CPUChip Socket=\"AM4\"><MBID Scope=\"All \">B450</MBID></CPUChip>", L""},
        {"chip and MBID without attributes",
         "<CPUChip>" + match + "</CPUChip><CPUChip Socket=\"FM2\"><MBID>B450</MBID></CPUChip>",
         L""},
        {"a sibling of another name after the first chip counts",
         "<CPUChip Socket=\"Intel\"/><Board Socket=\"AM5\">" + match + "</Board>", L"AM5"},
        {"an element before the first chip is never examined",
         "<Board Socket=\"AM5\">" + match + "</Board><CPUChip Socket=\"AM4\"/>", L""},
        {"two chips list the board: the first decides",
         "<CPUChip Socket=\"SP3r3\">" + match + "</CPUChip><CPUChip Socket=\"AM3\">" + match +
             "</CPUChip>",
         L"SP3r3"},
        {"a chip without the board passes to the next",
         "<CPUChip Socket=\"AM4\"><MBID Scope=\"All\">X570</MBID></CPUChip><CPUChip "
         "Socket=\"SP3r2\">" +
             match + "</CPUChip>",
         L"SP3r2"},
        {"MBID siblings of any name count",
         "<CPUChip Socket=\"AM3\"><MBID Scope=\"x\">B450</MBID><Ids Scope=\"All\">B450</Ids>"
         "</CPUChip>",
         L"AM3"},
        {"elements before the first MBID are not examined",
         "<CPUChip Socket=\"AM3\"><Ids Scope=\"All\">B450</Ids><MBID Scope=\"x\"/></CPUChip>", L""},
        {"MBID elements deeper down are not examined",
         "<CPUChip Socket=\"AM3\"><Group><MBID Scope=\"All\">B450</MBID></Group></CPUChip>", L""},
        {"text must open the element's content",
         "<CPUChip Socket=\"AM4\"><MBID Scope=\"All\"><b/>B450</MBID></CPUChip>", L""},
        {"board id compared case-sensitively",
         "<CPUChip Socket=\"AM4\"><MBID Scope=\"All\">b450</MBID></CPUChip>", L""},
        {"entities are processed in attributes and texts",
         "<CPUChip Socket=\"A&#77;4\"><MBID Scope=\"&#65;ll\">&lt;B&#52;50&gt;</MBID></CPUChip>",
         L"AM4"},
        {"whitespace is preserved",
         "<CPUChip Socket=\"AM4\"><MBID Scope=\"All\">Pro  Art</MBID></CPUChip>", L"AM4",
         "Pro  Art"},
        {"a comment before the text: the element has no text",
         "<CPUChip Socket=\"AM4\"><MBID Scope=\"All\"><!--x-->B450</MBID></CPUChip>", L""},
        {"empty board id matches nothing, in a map full of All elements",
         "<CPUChip Socket=\"Intel\"><MBID Scope=\"All\">x</MBID></CPUChip>"
         "<CPUChip Socket=\"FM2\"><MBID Scope=\"x\">y</MBID><MBID Scope=\"All\"/></CPUChip>"
         "<CPUChip Socket=\"AM4\"><MBID Scope=\"All\">B450</MBID></CPUChip>",
         L"", ""},
        {"a product of only the prefix gives the empty board id",
         "<CPUChip Socket=\"AM4\"><MBID Scope=\"All\">B450</MBID><MBID Scope=\"All\"/></CPUChip>",
         L"", "RV-"},
        {"no root element", "<!-- nothing -->", L"", "RV-B450", true},
        {"a root of any name",
         "<!-- map --><Sockets><CPU><CPUChip Socket=\"AM4\"><MBID Scope=\"All\">B450</MBID>"
         "</CPUChip></CPU></Sockets>",
         L"AM4", "RV-B450", true},
        {"root is the CPU element",
         "<CPU><CPUChip Socket=\"AM4\"><MBID Scope=\"All\">B450</MBID></CPUChip></CPU>", L"",
         "RV-B450", true},
        {"CPU element in another case",
         "<Boards><Cpu><CPUChip Socket=\"AM4\"><MBID Scope=\"All\">B450</MBID></CPUChip></Cpu>"
         "</Boards>",
         L"", "RV-B450", true},
        {"only the first CPU element is walked",
         "<Boards><CPU/><CPU><CPUChip Socket=\"AM4\"><MBID Scope=\"All\">B450</MBID></CPUChip>"
         "</CPU></Boards>",
         L"", "RV-B450", true},
        {"no CPUChip element", "<Chip Socket=\"AM4\">" + match + "</Chip>", L""},
        {"empty file", "", L"", "RV-B450", true},
        {"not XML", std::string("\x00\x01\xff\xfe binary \x02", 14), L"", "RV-B450", true},
        {"plain text", "AM4 B450", L"", "RV-B450", true},
    };
}

TEST_F(BoardSocketLookupTest, MapFileCases) {
    for (const MapCase& c : MapCases()) {
        SCOPED_TRACE(c.name);
        fake::FakeOs local;
        local.CoInitialize();
        fake::AddSmbiosTable(local, fake::BaseboardStructure(1, "M", c.product));
        // Opening the stream truncates the file, so nothing of the previous case's map remains.
        std::ofstream(dir + "/CCD_MB.xml", std::ios::binary) << (c.whole ? c.chips : Map(c.chips));
        local.AddFile(MapPath());
        g_directory = wdir.c_str();
        EXPECT_EQ(Controller::LookupBoardSocket(), c.socket);
        EXPECT_EQ(local.LiveWmiObjects(), 0);
    }
}

// The product and the map's texts are narrow and must be widened with the thread's code page. The
// path is wide from the start and would lose characters if it were narrowed on the way to the open
// call.
TEST_F(BoardSocketLookupTest, TextsComeThroughTheThreadsCodePageThePathStaysWide) {
    SetProduct("RV-B450");
    WriteMap(Map("<CPUChip Socket=\"AM4\"><MBID Scope=\"All\">X370 B450</MBID></CPUChip>"));
    EXPECT_EQ(Lookup(), L"AM4");
    std::vector<std::string> toWide;
    std::vector<std::string> toNarrow;
    // Whatever is not a widening lands in toNarrow, so a conversion of another kind fails the test
    // as well.
    for (const std::string& c : os.Conversions()) {
        (c.rfind("AnsiToWide(", 0) == 0 ? toWide : toNarrow).push_back(c);
    }
    EXPECT_TRUE(toNarrow.empty()) << "the path is never narrowed";
    EXPECT_EQ(os.CallsStartingWith("OpenFileForReading(" + dir + "/CCD_MB.xml)").size(), 1u);
    // The product first, then the map file's attribute values and texts.
    const std::vector<std::string> wide = {"AnsiToWide(Thread,RV-B450)", "AnsiToWide(Thread,AM4)",
                                           "AnsiToWide(Thread,All)",
                                           "AnsiToWide(Thread,X370 B450)"};
    // The exact list also shows what is left alone: the maker's string and the attribute names are
    // not converted, and a chip's type is converted before the scope and text of its MBID.
    EXPECT_EQ(toWide, wide);
}

// The map has an empty MBID text under AM5, so an empty board id that reached the comparison could
// match it. The lookup must stop before the walk.
TEST_F(BoardSocketLookupTest, AMissingProductStringMatchesNothingAndTheMapIsNotRead) {
    fake::AddSmbiosTable(os, fake::BaseboardStructure(1, "Maker", ""));
    WriteMap(Map("<CPUChip Socket=\"AM5\"><MBID Scope=\"All\"></MBID></CPUChip>"));
    EXPECT_EQ(Lookup(), L"");
    // The map's texts were never turned into wide text: it was not walked.
    for (const std::string& c : os.Conversions()) {
        // The chip's type would be the first map value to be widened, so its absence shows that
        // the walk did not begin.
        EXPECT_EQ(c.find("AM5"), std::string::npos) << c;
    }
}

// The fake reports the path as existing, but on disk it is a directory and yields no map content.
// The lookup must end with an empty socket instead of failing.
TEST_F(BoardSocketLookupTest, ADirectoryNamedLikeTheMapFileGivesNothing) {
    SetProduct("RV-B450");
    std::filesystem::create_directory(dir + "/CCD_MB.xml");
    os.AddFile(MapPath());
    EXPECT_EQ(Lookup(), L"");
    // It passed the existence test: the board was read.
    EXPECT_EQ(os.CallsStartingWith("Get(SMBiosData)").size(), 1u);
}

// Three ways to have no product text: no table, a table without a baseboard, and data of the wrong
// type. The map again offers an empty MBID, so treating "no identity" as an empty id could give
// AM5.
TEST_F(BoardSocketLookupTest, WithoutTheBoardsIdentityTheFileIsNotNeeded) {
    WriteMap(Map("<CPUChip Socket=\"AM5\"><MBID Scope=\"All\"></MBID></CPUChip>"));
    // No SMBIOS table in WMI.
    EXPECT_EQ(Lookup(), L"");
    // A table without a baseboard.
    fake::AddSmbiosTable(os, fake::Concat({fake::SmbiosStructure(0, 0, {1, 2, 0, 0}, {"V", "1"}),
                                           fake::EndOfTable()}));
    EXPECT_EQ(Lookup(), L"");
    // A table that WMI hands over as something other than bytes.
    fake::FakeOs local;
    local.CoInitialize();
    // The version properties are well formed, so only the type of SMBiosData is wrong: a BSTR
    // where a byte array belongs. The lookup must give up on it and still release its WMI objects.
    fake::WmiInstance instance;
    instance.properties[L"SmbiosMajorVersion"] = fake::UI1Variant(3);
    instance.properties[L"SmbiosMinorVersion"] = fake::UI1Variant(4);
    instance.properties[L"SMBiosData"] = fake::BstrVariant(L"RV-B450");
    local.AddWmiInstance(kNs, L"MSSMBios_RawSMBiosTables", instance);
    local.AddFile(MapPath());
    g_directory = wdir.c_str();
    EXPECT_EQ(Controller::LookupBoardSocket(), L"");
    EXPECT_EQ(local.LiveWmiObjects(), 0);
}

TEST_F(BoardSocketLookupTest, InitialisationRunsTheLookupWithComAroundTheWmiRead) {
    SetProduct("RV-B450");
    WriteMap(Map("<CPUChip Socket=\"AM4\"><MBID Scope=\"All\">B450</MBID></CPUChip>"));
    fake::FakeOs local; // a thread whose COM the library initialises itself
    fake::AddSmbiosTable(local, fake::BaseboardStructure(1, "M", "RV-B450"));
    // The local fake shares nothing with the fixture's: the file is already on disk, but its
    // existence and the SMBIOS table must be registered again.
    local.AddFile(MapPath());
    // Without a service table initialisation returns 0, yet the lookup has run by then, so its
    // calls can be examined.
    EXPECT_EQ(CPUInitialization(wdir.c_str(), nullptr), 0);
    const std::vector<std::string> calls = local.Calls();
    // An assertion that ends the test, because the next lines index the first three calls.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "FileExists(" + dir + "/CCD_MB.xml)");
    EXPECT_EQ(calls[1], "CoInitialize");
    EXPECT_EQ(calls[2], "CreateWmiLocator");
    EXPECT_EQ(local.CallsStartingWith("Get(SMBiosData)").size(), 1u);
    EXPECT_EQ(local.LiveWmiObjects(), 0);
    // COM ends with the read, before the map file is walked.
    EXPECT_EQ(local.ComUninitializations(), 1);
    // CoUninitialize must pair with CoInitialize. The read has already ended its own COM use, so
    // the release must leave the count at 1.
    CPURelease();
    EXPECT_EQ(local.ComUninitializations(), 1);
}

} // namespace
