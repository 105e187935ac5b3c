// SmbiosReader: the raw table through the fake WMI, and the baseboard walk
// over tables of hand-made bytes, well-formed and not.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "detect/SmbiosReader.h"
#include "support/FakeOs.h"
#include "support/SmbiosTables.h"

using fake::Bytes;

namespace {

// The text at `text`, which must lie inside the reader's table, NUL included;
// nullopt for a null pointer.
std::optional<std::string> TextIn(const SmbiosReader& reader, const char* text) {
    // A null pointer becomes nullopt, so a test can tell "no such string" apart from a string that
    // is present.
    if (text == nullptr) {
        return std::nullopt;
    }
    const auto* begin = reinterpret_cast<const char*>(reader.m_data.get());
    EXPECT_GE(text, begin);
    // `text + strlen(text)` is the address of the closing NUL, so demanding that it lie below the
    // end proves the terminator itself is a byte of the table. A string cut off at the end of the
    // table must therefore never come out of the reader.
    EXPECT_LT(text + std::strlen(text), begin + reader.m_size);
    return std::string(text);
}

class SmbiosReaderTest : public ::testing::Test {
protected:
    // This is the thread's outer COM initialisation. The read makes its own balanced CoInitialize
    // and CoUninitialize pair inside it.
    SmbiosReaderTest() { os.CoInitialize(); }

    // Reads `table` through WMI into `reader`.
    void Load(const Bytes& table) {
        fake::AddSmbiosTable(os, table);
        // ASSERT macros return from the function they stand in, so this helper has to return void.
        // A failure here ends Load but not the test that called it.
        ASSERT_EQ(reader.ReadRawSmbiosTable(), 1);
        ASSERT_EQ(os.LiveWmiObjects(), 0);
    }

    std::optional<std::string> Text(const char* text) const { return TextIn(reader, text); }

    fake::FakeOs os;
    SmbiosReader reader;
};

TEST_F(SmbiosReaderTest, ReadsTheFirstInstanceAndReleasesEveryObject) {
    const Bytes table =
        fake::Concat({fake::BaseboardStructure(0x0200, "Maker", "Board"), fake::EndOfTable()});
    fake::AddSmbiosTable(os, table);
    // Drops the fixture's own CoInitialize from the log, so that the list compared below begins
    // with the call the read itself makes.
    os.ClearCalls();
    ASSERT_EQ(reader.ReadRawSmbiosTable(), 1);
    EXPECT_EQ(reader.m_majorVersion, 3);
    EXPECT_EQ(reader.m_minorVersion, 4);
    // Fatal on purpose: the next line builds a range out of `m_size`, and a wrong size must stop
    // the test before those bytes are touched.
    ASSERT_EQ(reader.m_size, table.size());
    EXPECT_EQ(Bytes(reader.m_data.get(), reader.m_data.get() + reader.m_size), table);
    // COM around the whole read; a semi-synchronous forward-only enumeration
    // whose Next waits 5 s at most.
    const std::vector<std::string> expected = {
        "CoInitialize",
        "CreateWmiLocator",
        "ConnectServer(ROOT\\WMI)",
        "SetProxyBlanket(10,0,3,3,0)",
        "CreateInstanceEnum(MSSMBios_RawSMBiosTables,48)",
        "Next(5000)",
        "Get(SmbiosMajorVersion)",
        "Get(SmbiosMinorVersion)",
        "Get(SMBiosData)",
        "Release(ClassObject)",
        "Release(Enumerator)",
        "Release(Services)",
        "Release(Locator)",
        "CoUninitialize",
    };
    // The whole log is compared, so order counts as well: objects are released in the reverse
    // order of their creation, and all of them before CoUninitialize.
    EXPECT_EQ(os.Calls(), expected);
    EXPECT_EQ(os.LiveWmiObjects(), 0);
    EXPECT_EQ(os.ConnectAttempts(), 1);
}

// One way for the read to fail. `script` is a plain function pointer, so the lambdas in the table
// cannot capture anything and must do all their work on the FakeOs passed in.
struct ReadFailure {
    const char* name;
    void (*script)(fake::FakeOs&);
};

// An instance that reads without error: version 3.4 and a table holding one baseboard. The failure
// cases below each spoil one thing of it, so a failure can be traced to that one change.
fake::WmiInstance GoodInstance() {
    fake::WmiInstance instance;
    instance.properties[L"SmbiosMajorVersion"] = fake::UI1Variant(3);
    instance.properties[L"SmbiosMinorVersion"] = fake::UI1Variant(4);
    instance.properties[L"SMBiosData"] =
        fake::ByteArrayVariant(fake::BaseboardStructure(1, "M", "P"));
    return instance;
}

void AddGood(fake::FakeOs& os) {
    os.AddWmiInstance(L"ROOT\\WMI", L"MSSMBios_RawSMBiosTables", GoodInstance());
}

// Adds a good instance with one property replaced. Its Get still succeeds, so the reader has to
// turn the value down by its type.
void AddWith(fake::FakeOs& os, const wchar_t* property, platform::Variant value) {
    fake::WmiInstance instance = GoodInstance();
    instance.properties[property] = std::move(value);
    os.AddWmiInstance(L"ROOT\\WMI", L"MSSMBios_RawSMBiosTables", std::move(instance));
}

// The property keeps its good value and only fetching it fails, which separates a failing Get from
// a value of the wrong type.
void AddFailingGet(fake::FakeOs& os, const wchar_t* property) {
    fake::WmiInstance instance = GoodInstance();
    instance.failingGets.insert(property);
    os.AddWmiInstance(L"ROOT\\WMI", L"MSSMBios_RawSMBiosTables", std::move(instance));
}

platform::Variant WithType(uint16_t vt, const Bytes& bytes) {
    platform::Variant v = fake::ByteArrayVariant(bytes);
    // Only the type tag changes and the payload stays a byte array, so nothing but the tag can
    // make the reader refuse it. 0x2003 is VT_ARRAY with VT_I4, and 0x6011 is VT_BYREF and
    // VT_ARRAY with VT_UI1, while the accepted type is 0x2011.
    v.vt = vt;
    return v;
}

// The cases run roughly in the order of the read's steps, from the locator to the type of the
// data. A new step in the reader needs a case here, since the test below checks cleanup only for
// the failures listed.
const ReadFailure kReadFailures[] = {
    {"no locator", [](fake::FakeOs& os) { AddGood(os), os.WmiFail().locator = true; }},
    {"a thread of another apartment kind, without COM for WMI",
     [](fake::FakeOs& os) {
         // Undoes the CoInitialize the test made on this FakeOs. Without that the thread would
         // still have COM, and the refusal set next would not leave the read without it.
         AddGood(os), os.CoUninitialize();
         os.SetComResultForAllThreads(platform::ComInitResult::Refused);
     }},
    {"connection refused", [](fake::FakeOs& os) { AddGood(os), os.WmiFail().connectFailures = 1; }},
    {"no such namespace",
     [](fake::FakeOs& os) { os.AddWmiClass(L"root\\cimv2", L"MSSMBios_RawSMBiosTables"); }},
    {"proxy blanket", [](fake::FakeOs& os) { AddGood(os), os.WmiFail().blanket = true; }},
    {"no enumerator", [](fake::FakeOs& os) { AddGood(os), os.WmiFail().enumerate = true; }},
    {"no instance",
     [](fake::FakeOs& os) { os.AddWmiClass(L"ROOT\\WMI", L"MSSMBios_RawSMBiosTables"); }},
    {"Next fails", [](fake::FakeOs& os) { AddGood(os), os.WmiFail().nextFailsAt = 0; }},
    {"Next times out", [](fake::FakeOs& os) { AddGood(os), os.WmiFail().nextTimesOutAt = 0; }},
    {"major version unreadable",
     [](fake::FakeOs& os) { AddFailingGet(os, L"SmbiosMajorVersion"); }},
    {"minor version unreadable",
     [](fake::FakeOs& os) { AddFailingGet(os, L"SmbiosMinorVersion"); }},
    {"data unreadable", [](fake::FakeOs& os) { AddFailingGet(os, L"SMBiosData"); }},
    {"data as a text",
     [](fake::FakeOs& os) { AddWith(os, L"SMBiosData", fake::BstrVariant(L"\x02\x0f")); }},
    {"data as VT_NULL", [](fake::FakeOs& os) { AddWith(os, L"SMBiosData", fake::NullVariant()); }},
    {"data as a plain byte",
     [](fake::FakeOs& os) { AddWith(os, L"SMBiosData", fake::UI1Variant(2)); }},
    {"data as an array of I4",
     [](fake::FakeOs& os) {
         AddWith(os, L"SMBiosData", WithType(0x2003, {2, 0x0F}));
     }},
    {"data as a byref byte array",
     [](fake::FakeOs& os) {
         AddWith(os, L"SMBiosData", WithType(0x6011, {2, 0x0F}));
     }},
};

TEST_F(SmbiosReaderTest, EveryFailingStepGivesZeroKeepsNoTableAndReleasesAll) {
    for (const ReadFailure& failure : kReadFailures) {
        SCOPED_TRACE(failure.name);
        // Each case gets its own FakeOs and reader, so neither a scripted failure nor a leftover
        // object can reach the next case.
        fake::FakeOs local;
        local.CoInitialize();
        failure.script(local);
        SmbiosReader r;
        EXPECT_EQ(r.ReadRawSmbiosTable(), 0);
        EXPECT_EQ(r.m_data, nullptr);
        EXPECT_EQ(r.m_size, 0u);
        EXPECT_EQ(local.LiveWmiObjects(), 0);
        // At most one rather than exactly one, because some cases, such as the missing locator,
        // fail before any connection is tried. A refused connection is not tried again.
        EXPECT_LE(local.ConnectAttempts(), 1);
        // 5000 ms is what a single timed-out Next(5000) costs, so a second wait would go over the
        // limit.
        EXPECT_LE(local.VirtualTimeMs(), 5000u) << "no wait without end";
    }
}

TEST_F(SmbiosReaderTest, TheVersionsAreTheValuesLowByteWhateverTheType) {
    fake::WmiInstance instance = GoodInstance();
    // The low byte of 0x1203 is 0x03, which gives major version 3; the 0x12 above it is dropped.
    instance.properties[L"SmbiosMajorVersion"] = fake::I4Variant(0x1203);
    // A null version reads as 0 and the read still succeeds. Only a failing Get of a version makes
    // the whole read fail.
    instance.properties[L"SmbiosMinorVersion"] = fake::NullVariant();
    os.AddWmiInstance(L"ROOT\\WMI", L"MSSMBios_RawSMBiosTables", std::move(instance));
    ASSERT_EQ(reader.ReadRawSmbiosTable(), 1);
    EXPECT_EQ(reader.m_majorVersion, 3);
    EXPECT_EQ(reader.m_minorVersion, 0);
}

TEST_F(SmbiosReaderTest, OnlyTheFirstInstanceIsRead) {
    AddGood(os);
    // The second instance carries a table of just three bytes, so the size check below would show
    // at once if it had replaced the first.
    AddWith(os, L"SMBiosData", fake::ByteArrayVariant({9, 9, 9}));
    ASSERT_EQ(reader.ReadRawSmbiosTable(), 1);
    EXPECT_EQ(reader.m_size, fake::BaseboardStructure(1, "M", "P").size());
    // A single Next means the reader does not even ask whether there are more instances.
    EXPECT_EQ(os.CallsStartingWith("Next").size(), 1u);
}

// --- The walk ---

struct ParseCase {
    // Shown in the trace when a case fails. When `found` is false the members after it are not
    // looked at; when it is true, a nullopt text means the pointer must be null.
    const char* name;
    Bytes table;
    bool found;
    uint16_t handle = 0;                  // of the structure found
    std::optional<std::string> product{}; // its product text
    std::optional<std::string> manufacturer{};
};

// Takes ints so that characters and hex values can be mixed in one list; each is cut to its low
// byte.
Bytes Raw(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) {
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

Bytes Plus(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The BIOS structure serves as something to skip. The two boards differ in handle and in both
// texts, so a result shows which of them the walk stopped at.
const Bytes kBios = fake::SmbiosStructure(0, 0x0000, {1, 2, 0, 0xF0}, {"Vendor", "1.0"});
const Bytes kBoardA = fake::BaseboardStructure(0x0200, "Maker", "Board A", "1.0");
const Bytes kBoardB = fake::BaseboardStructure(0x0201, "Other", "Board B");

// The walk skips `length` bytes from a structure's start, then searches for two NULs in a row; the
// next structure begins after them. With four header bytes and {1, 2, 3, 0}, length is 8, the pair
// is at 8 and 9, and the next structure starts at 10. A search from byte 7 would find the pair one
// byte early and start at 9.
std::vector<ParseCase> ParseCases() {
    // In the length-0 case {5, 0, 0, 0, 0} the first pair is at 1 and 2, so offset 3 is taken for
    // another structure of length 0, whose pair at 3 and 4 leads to the board at 5. In the
    // truncated case the pair at 2 and 3 leads to a baseboard at 4, whose handle has only its low
    // byte 0x34 left and reads 0x0034. A baseboard needs no closing pair of its own to be found.
    return {
        {"first structure is the baseboard", fake::Concat({kBoardA, kBios, fake::EndOfTable()}),
         true, 0x0200, "Board A", "Maker"},
        {"after other structures", fake::Concat({kBios, kBios, kBoardA, fake::EndOfTable()}), true,
         0x0200, "Board A", "Maker"},
        {"two baseboards give the first", fake::Concat({kBios, kBoardA, kBoardB}), true, 0x0200,
         "Board A", "Maker"},
        {"no baseboard", fake::Concat({kBios, fake::EndOfTable()}), false},
        {"empty table", {}, false},
        {"product number 0", fake::BaseboardStructure(0x0202, "Maker", ""), true, 0x0202,
         std::nullopt, "Maker"},
        {"baseboard without strings", fake::BaseboardStructure(0x0203, "", ""), true, 0x0203,
         std::nullopt, std::nullopt},
        // A structure without strings is skipped by exactly length + 2 bytes:
        // the baseboard's type byte sits right after its two NULs.
        {"skips a structure without strings",
         fake::Concat({fake::SmbiosStructure(4, 0x0004, {1, 2, 3, 4}, {}), kBoardA}), true, 0x0200,
         "Board A", "Maker"},
        // The pair search begins after the formatted area, not inside it: a
        // last formatted byte of 0 does not start the pair.
        {"skips a structure whose formatted area ends in 0",
         fake::Concat({fake::SmbiosStructure(4, 0x0004, {1, 2, 3, 0}, {}), kBoardA}), true, 0x0200,
         "Board A", "Maker"},
        // An empty string ends a set: what follows the pair is the next structure.
        {"empty string ends the set",
         fake::Concat({Raw({1, 4, 0x01, 0x00, 'a', 0, 0}), kBoardA, Raw({'x', 0, 0})}), true,
         0x0200, "Board A", "Maker"},
        {"bytes after the end of table are walked",
         fake::Concat({kBios, fake::EndOfTable(), kBoardA}), true, 0x0200, "Board A", "Maker"},
        {"string number beyond the set",
         fake::SmbiosStructure(2, 0x0204, {1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"Maker", "Board"}),
         true, 0x0204, std::nullopt, "Maker"},
        // Type 2 at offset 0, product number 2 names the empty string that
        // closes a set of one string: no such string.
        {"string number names the closing NUL",
         fake::SmbiosStructure(2, 0x0205, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"Maker"}), true,
         0x0205, std::nullopt, "Maker"},
        // --- Tables that break off ---
        {"string set without its closing pair ends the walk",
         Raw({1, 4, 0x01, 0x00, 'a', 0, 'b', 0, 2, 0x0F}), false},
        {"formatted area past the end ends the walk", Raw({1, 0x40, 0x01, 0x00, 0, 0}), false},
        {"only a type byte", Raw({1}), false},
        {"truncated baseboard: missing fields read 0", Raw({0, 2, 0, 0, 2, 0x0F, 0x34}), true,
         0x0034, std::nullopt, std::nullopt},
        {"baseboard's last string runs past the end",
         Raw({2, 0x0F, 0x07, 0x02, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'M', 0, 'B', 'o', 'a'}), true,
         0x0207, std::nullopt, "M"},
        {"baseboard's last string ends at the table's last byte",
         Raw({2, 0x0F, 0x08, 0x02, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'M', 0, 'B', 'o', 'a', 0}),
         true, 0x0208, "Boa", "M"},
        // --- Length bytes of 0 and 1: the set begins at or inside the header ---
        // The pair search of a length-0 structure begins at its type byte.
        {"length 0", fake::Concat({Raw({5, 0, 0, 0, 0}), kBoardA}), true, 0x0200, "Board A",
         "Maker"},
        {"length 1", fake::Concat({Raw({5, 1, 7, 0, 0}), kBoardA}), true, 0x0200, "Board A",
         "Maker"},
        {"baseboard of length 0: string 1 is the structure's own bytes", Raw({2, 0, 0, 0, 0, 0, 0}),
         true, 0x0000, std::nullopt, std::nullopt},
        {"baseboard of length 1", Raw({2, 1, 0x11, 0x22, 2, 0, 0}), true, 0x2211, std::nullopt,
         std::nullopt},
    };
}

TEST_F(SmbiosReaderTest, WalkFindsTheFirstBaseboardAndItsStrings) {
    for (const ParseCase& c : ParseCases()) {
        SCOPED_TRACE(c.name);
        fake::FakeOs local;
        local.CoInitialize();
        fake::AddSmbiosTable(local, c.table);
        SmbiosReader r;
        ASSERT_EQ(r.ReadRawSmbiosTable(), 1);
        BaseboardInfo info;
        // Filling with 0xAB makes every byte the parser writes, or fails to write, visible: a
        // pointer that is null afterwards was set to null by the parser.
        std::memset(&info, 0xAB, sizeof info);
        BaseboardInfo before;
        // Copied with memcpy rather than by assignment so that padding bytes match too, which the
        // memcmp below relies on.
        std::memcpy(&before, &info, sizeof info);
        ASSERT_EQ(r.ParseBaseboardInfo(&info), c.found ? 1 : 0);
        // When there is no baseboard the caller's structure must stay untouched, byte for byte.
        if (!c.found) {
            EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0) << "out was written";
            continue;
        }
        EXPECT_EQ(info.type, 2);
        EXPECT_EQ(info.handle, c.handle);
        EXPECT_EQ(TextIn(r, info.productText), c.product);
        EXPECT_EQ(TextIn(r, info.manufacturerText), c.manufacturer);
        // A string number of 0 gives a null pointer. The 0xAB fill would still be here if the
        // parser skipped absent strings instead of clearing them.
        EXPECT_EQ(info.assetTagText, nullptr);
        EXPECT_EQ(info.locationInChassisText, nullptr);
    }
}

TEST_F(SmbiosReaderTest, FillsEveryFieldFromItsStandardOffset) {
    // Contained handles 0x1111 and 0x2222; strings in reverse number order.
    const Bytes table = Plus(Raw({2, 0x13, 0x34, 0x12, 4, 3, 2, 1, 5, 0x19, 6, 0x78, 0x56, 0x0A, 2,
                                  0x11, 0x11, 0x22, 0x22}),
                             Raw({'s', 0, 'v', 0, 'p', 0, 'm', 0, 'a', 0, 'l', 0, 0}));
    Load(table);
    BaseboardInfo info;
    ASSERT_EQ(reader.ParseBaseboardInfo(&info), 1);
    // 0x13 is 19: 15 bytes up to and including the handle count, plus two contained handles of two
    // bytes each.
    EXPECT_EQ(info.length, 0x13);
    // Words are little-endian: the bytes 0x34, 0x12 give 0x1234.
    EXPECT_EQ(info.handle, 0x1234);
    // String numbers count from 1 in the order of the set s, v, p, m, a, l, so manufacturer 4 is
    // "m" and serial number 1 is "s". The reversed order catches a parser that hands out strings
    // by field order instead of by number.
    EXPECT_EQ(info.manufacturer, 4);
    EXPECT_EQ(info.product, 3);
    EXPECT_EQ(info.version, 2);
    EXPECT_EQ(info.serialNumber, 1);
    EXPECT_EQ(info.assetTag, 5);
    EXPECT_EQ(info.featureFlags, 0x19);
    EXPECT_EQ(info.locationInChassis, 6);
    EXPECT_EQ(info.chassisHandle, 0x5678);
    EXPECT_EQ(info.boardType, 0x0A);
    EXPECT_EQ(info.containedObjectCount, 2);
    // The entries are pointers into the reader's table, not handle values, so they are usable only
    // as long as the reader keeps that table. They stand two bytes apart: 0x0F, then 0x11.
    EXPECT_EQ(info.containedHandles[0], reader.m_data.get() + 0x0F);
    EXPECT_EQ(info.containedHandles[1], reader.m_data.get() + 0x11);
    // The count is a single byte, so 255 entries cover its whole range. `info` was not initialised
    // here, so the nulls must come from the parser.
    for (int i = 2; i < 255; ++i) {
        EXPECT_EQ(info.containedHandles[i], nullptr) << i;
    }
    EXPECT_EQ(Text(info.manufacturerText), "m");
    EXPECT_EQ(Text(info.productText), "p");
    EXPECT_EQ(Text(info.versionText), "v");
    EXPECT_EQ(Text(info.serialNumberText), "s");
    EXPECT_EQ(Text(info.assetTagText), "a");
    EXPECT_EQ(Text(info.locationInChassisText), "l");
}

TEST_F(SmbiosReaderTest, FieldsAreReadAtTheirOffsetsWhateverTheLengthSays) {
    // Length 4: the "fields" after the header are the string set's bytes.
    Load(Raw({2, 4, 0x01, 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    BaseboardInfo info;
    ASSERT_EQ(reader.ParseBaseboardInfo(&info), 1);
    // The byte at offset 4 plays two parts: it is the manufacturer's string number, and, because
    // length 4 puts the string set there, also the first character of string 1. Hence number 1 and
    // the text "\x01".
    EXPECT_EQ(info.manufacturer, 1);
    EXPECT_EQ(Text(info.manufacturerText), std::string("\x01"));
}

TEST_F(SmbiosReaderTest, ContainedHandlesPastTheTableStayNull) {
    // 200 contained handles claimed, two bytes of them present.
    Load(Raw({2, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 0xAA, 0xBB, 0xCC}));
    BaseboardInfo info;
    ASSERT_EQ(reader.ParseBaseboardInfo(&info), 1);
    // The count is passed on as claimed, not cut to what is present, so code that goes through the
    // handles has to test each pointer for null.
    EXPECT_EQ(info.containedObjectCount, 200);
    // The table is 18 bytes long. Handle 0 takes offsets 0x0F and 0x10; handle 1 would need 0x11
    // and 0x12, but the last byte is at 0x11, so half a handle counts as none.
    EXPECT_EQ(info.containedHandles[0], reader.m_data.get() + 0x0F);
    for (int i = 1; i < 255; ++i) {
        EXPECT_EQ(info.containedHandles[i], nullptr) << i;
    }
}

TEST_F(SmbiosReaderTest, EmptyTableParsesAsNoBaseboard) {
    // Reading an empty table is a success with size 0, unlike a failed read, which returns 0. Only
    // the parse reports that there is nothing.
    Load({});
    EXPECT_EQ(reader.m_size, 0u);
    BaseboardInfo info{};
    info.type = 0x55;
    EXPECT_EQ(reader.ParseBaseboardInfo(&info), 0);
    EXPECT_EQ(info.type, 0x55);
}

} // namespace
