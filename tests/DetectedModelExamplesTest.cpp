// Worked examples of the AMD clocks, TDP, stacked-cache test, core counts and
// identification texts, and of the Intel identification texts, asked for
// through the exports of a library whose model the real factory chose from
// the machine's host bridge, LPC bridge, board socket and CPUID leaf 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/LibraryFixture.h"
#include "support/SmbiosTables.h"
#include "support/TempDir.h"

using namespace testing_support;

namespace {

using Accesses = std::vector<sim::Access>;

// PCI configuration offset 0 holds the vendor in the low half and the device in the high half:
// 0x8086 is Intel and 0x1022 is AMD.
constexpr u32 kIntelHostBridge = 0x46608086;
constexpr u32 kAmdHostBridge = 0x14801022;
constexpr u32 kFchClock = 0xFED80E18;

// An SMN read as the host sees it: the index write, then the data read.
Accesses SmnRead(u32 address, u32 value) {
    return {sim::PciWrite(0, 0, 0, 0xB8, address), sim::PciRead(0, 0, 0, 0xBC, value)};
}

// A machine as the model factory sees it; a test names only the fields that differ. eax1 is the
// CPUID signature: 0x00870F10 has base family 0xF plus extended family 8, which is family 17h, and
// extended model 7 with base model 1, which is model 71h, stepping 0.
struct Machine {
    u32 hostBridge = kAmdHostBridge;
    u32 lpc = 0;
    u32 eax1 = 0;
    const char* socket = ""; // the board's socket in the map file, or none
    const char* brand = "AMD Processor";
    u32 edx1 = 0;
    u32 ecx8 = 0; // CPUID 0x80000008 ECX, when not 0
    u32 ecx6 = 0; // CPUID 0x80000006 ECX, when not 0
};

// A machine and the texts of some of its items.
struct TextCase {
    const char* name;
    Machine machine;
    std::vector<std::pair<int, std::wstring>> items;
};

// Boot sets up the fake machine and starts the library, the test then calls the exports, and
// CPURelease ends the round so that the next Boot lets the factory choose again. Boot does not
// clear what it does not set, so registers and CPUID leaves from an earlier row of the same test
// stay in force.
class DetectedModelExamplesTest : public LibraryFixture {
protected:
    // Initialises the library on this machine; the accesses of start-up are
    // cleared afterwards.
    void Boot(const Machine& m) {
        machine.SetPci(0, 0, 0, 0, m.hostBridge);
        machine.SetPci(0, 0x1F, 0, 0, m.lpc);
        os.SetCpuid(1, 0, {m.eax1, 0, 0, m.edx1});
        os.SetBrandString(m.brand);
        // Intel's core count register has the cores in bits 31:16 and the threads in bits 15:0, so
        // an Intel machine here has 4 cores and 8 threads. This agrees with the 4 in expected
        // texts such as 4 x 32 KBytes.
        machine.SetMsr(0x35, (4u << 16) | 8u, 0);
        // Zero means leave the leaf alone. The core count and cache tests rely on it: they set
        // this leaf themselves before calling Boot.
        if (m.ecx8 != 0) {
            os.SetCpuid(0x80000008, 0, {0, 0, m.ecx8, 0});
        }
        if (m.ecx6 != 0) {
            os.SetCpuid(0x80000006, 0, {0, 0, m.ecx6, 0});
        }
        // Goes through std::string because comparing the pointers would not compare the text.
        // Without a socket no map file is written, so the choice of model rests on the bridges and
        // the signature.
        if (std::string(m.socket).empty()) {
            // A failed ASSERT leaves Boot only, not the test that called it.
            ASSERT_EQ(CPUInitialization(L"/nowhere", machine.Table()), 1);
        } else {
            // The stream is a temporary: it is flushed and closed at the end of this statement,
            // before the library looks for the file. Opening it for output also empties the file
            // of an earlier row, so just one socket is listed.
            std::ofstream(m_dir.path.string() + "/CCD_MB.xml", std::ios::binary)
                << "<Boards><CPU><CPUChip s=\"" << m.socket
                << "\"><MBID t=\"All\">Q123</MBID></CPUChip></CPU></Boards>";
            os.AddFile(m_dir.Wide() + L"/CCD_MB.xml");
            // The board text Q123 equals the MBID in the map file, and that match is what gives
            // this machine the socket.
            fake::AddSmbiosTable(os, fake::Concat({fake::BaseboardStructure(2, "Maker", "Q123"),
                                                   fake::EndOfTable()}));
            ASSERT_EQ(CPUInitialization(m_dir.Wide().c_str(), machine.Table()), 1);
        }
        ASSERT_NE(CurrentModel(), nullptr);
        machine.ClearAccesses();
    }

    static std::wstring Info(int item) {
        BSTR text = nullptr;
        GetCPUInfo(&text, item);
        return TakeBstr(text);
    }

    // Boots each case's machine and compares the texts of its items.
    void ExpectTexts(std::span<const TextCase> cases) {
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.name);
            Boot(c.machine);
            for (const auto& [item, text] : c.items) {
                EXPECT_EQ(Info(item), text) << "item " << item;
            }
            CPURelease();
        }
    }

    const TempDir m_dir{"quenmar-examples-"};
};

// ---- Reference and graphics clocks ----

TEST_F(DetectedModelExamplesTest, Fm2ReferenceClockReadsTheFchRegister) {
    const struct {
        u32 reg;
        double mhz;
    } rows[] = {{0x00800060, 103.0}, {0x00000060, 100.0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.reg);
        Boot({.eax1 = 0x00610F01, .socket = "FM2"});
        // Set after Boot, so the model has to read the register when the request comes; a value
        // kept from start-up would fail the check.
        machine.SetPhysDword(kFchClock, r.reg);
        double mhz = -1.0;
        GetCoreClock(&mhz);
        EXPECT_EQ(mhz, r.mhz);
        EXPECT_EQ(CurrentModel()->m_coreClockOffset, r.mhz - 100.0);
        EXPECT_EQ(machine.Accesses(), Accesses{sim::PhysReadDword(kFchClock, r.reg)});
        CPURelease();
    }
}

TEST_F(DetectedModelExamplesTest, Fm2GraphicsClockRoundsToWholeMegahertz) {
    // The three results fit 12800 divided by the divisor: 12 gives 1066.67 and so 1067, 13 gives
    // 984.6 and so 985, and 16 gives 800 exactly. The first two tell rounding from truncation.
    const struct {
        u32 divisor;
        float mhz;
    } rows[] = {{12, 1067.0f}, {16, 800.0f}, {13, 985.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.divisor);
        Boot({.eax1 = 0x00630F01, .socket = "FM2"});
        machine.SetSmn(0, 0xC0500000, 16u << 1);
        machine.SetSmn(0, 0xC010706C, r.divisor);
        float mhz = -1.0f;
        GetAPUFrequency(&mhz);
        EXPECT_EQ(mhz, r.mhz);
        // The FID, then the reference clock, then the divisor.
        EXPECT_EQ(machine.Accesses(), sim::Concat({SmnRead(0xC0500000, 16u << 1),
                                                   {sim::PhysReadDword(kFchClock, 0)},
                                                   SmnRead(0xC010706C, r.divisor)}));
        CPURelease();
    }
}

TEST_F(DetectedModelExamplesTest, Am3PlusHasNoClocksAndNoStackedCache) {
    Boot({.eax1 = 0x00600F20, .socket = "AM3"});
    // The value that makes 103 MHz on FM2. Here the clock must still be 0 and the access list
    // empty, so this class has to answer without looking at the register.
    machine.SetPhysDword(kFchClock, 0x00800060);
    double clock = -1.0;
    float gfx = -1.0f;
    u8 x3d = 7;
    GetCoreClock(&clock);
    GetAPUFrequency(&gfx);
    bX3DCPU(&x3d);
    EXPECT_EQ(clock, 0.0);
    EXPECT_EQ(gfx, 0.0f);
    EXPECT_EQ(x3d, 0);
    EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
}

// ---- TDP ----

TEST_F(DetectedModelExamplesTest, Family15hTdpRoundsOnAm3AndTruncatesOnFm2) {
    // Both rows use the same registers, so the only difference is the class: a figure of at least
    // 124.5 and below 125 becomes 125 when rounded and 124 when cut off.
    const struct {
        const char* socket;
        u32 watts;
    } rows[] = {{"AM3", 125}, {"FM2", 124}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.socket);
        Boot({.eax1 = 0x00600F20, .socket = r.socket});
        machine.SetPci(0, 0x18, 4, 0x1B8, 0x07D0);
        machine.SetPci(0, 0x18, 5, 0xE8, 0x0840);
        u32 watts = 0;
        GetTDP(&watts);
        EXPECT_EQ(watts, r.watts);
        EXPECT_EQ(machine.Accesses(), (Accesses{sim::PciRead(0, 0x18, 4, 0x1B8, 0x07D0),
                                                sim::PciRead(0, 0x18, 5, 0xE8, 0x0840)}));
        CPURelease();
    }
}

TEST_F(DetectedModelExamplesTest, Family10hTdpChoosesItsFormulaByRevision) {
    // V = 1.325, 9.0 A per core, four cores, one node, u = 4: P1 42, P2 47.
    const struct {
        // Only the signature changes from row to row; the registers set in the loop are the same,
        // so the formula chosen is what tells 42 from 47.
        u32 eax1;
        u32 watts;
    } rows[] = {
        {0x00100F23, 42}, // "B3"
        {0x00100F43, 47}, // "RB-C3"
        {0x00100F52, 47}, // "BL-C2"
        {0x00100F63, 47}, // "DA-C3"
        {0x00100F03, 47}, // "A3"
        {0x00100F80, 47}, // "D0"
        {0x00100FA1, 47}, // "E1"
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.eax1);
        Boot({.eax1 = r.eax1, .socket = "AM3"});
        // 0x12 is 18 steps of 0.0125 V below 1.55 V, which makes the 1.325 V named above.
        machine.SetPci(0, 0x18, 3, 0xD8, 0x12u << 8);
        // Goes into the upper half of the MSR: 0x5A is 90, and the 1 above it selects tenths,
        // hence 9.0 A. With four cores, 1.325 x 9.0 x 4 is 47.7, whose whole part is the 47 that
        // the rows after the first expect.
        machine.SetMsr(0xC0010064, 0, (1u << 8) | 0x5A);
        // The core count is stored less one: 3 in bits 13:12 means four cores.
        machine.SetPci(0, 0x18, 3, 0xE8, 0x3000);
        machine.SetPci(0, 0x18, 3, 0x1FC, 2u << 22);
        u32 watts = 0;
        GetTDP(&watts);
        EXPECT_EQ(watts, r.watts) << machine.Dump();
        CPURelease();
    }
}

// Picasso parts get their figure from the brand text: 65 for the G, 35 for the H, 15 for the GE
// and the U. Their empty read list demands that no register is touched. The other parts are read
// over SMN, Summit Ridge from another address and another bit position than Matisse and Vermeer.
TEST_F(DetectedModelExamplesTest, Am4TdpByCodeNameAndBrand) {
    const struct {
        u32 eax1;
        const char* brand;
        u32 watts;
        Accesses reads;
    } rows[] = {
        {0x00810F81, "AMD Ryzen 5 3400G with Radeon Vega Graphics", 65, {}},
        {0x00810F81, "AMD Ryzen 5 3550H with Radeon Vega Mobile Gfx", 35, {}},
        {0x00810F81, "AMD Ryzen 5 PRO 3350GE w/ Radeon Vega Graphics", 15, {}},
        {0x00810F81, "AMD Ryzen 7 3780U", 15, {}},
        {0x00870F10, "AMD Ryzen 9 3900X", 105, SmnRead(0x5D2B8, 105u << 12)},
        {0x00A20F10, "AMD Ryzen 9 5900X", 105, SmnRead(0x5D2B8, 105u << 12)},
        {0x00800F11, "AMD Ryzen 7 1800X", 95, SmnRead(0x5D378, 95u << 1)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.brand);
        Boot({.eax1 = r.eax1, .brand = r.brand});
        machine.SetSmn(0, 0x5D2B8, 105u << 12);
        machine.SetSmn(0, 0x5D378, 95u << 1);
        u32 watts = 0;
        GetTDP(&watts);
        EXPECT_EQ(watts, r.watts);
        EXPECT_EQ(machine.Accesses(), r.reads);
        CPURelease();
    }
}

TEST_F(DetectedModelExamplesTest, Am5AndServerTdpFromSmnBits8To1) {
    const struct {
        u32 eax1;
        const char* socket;
    } rows[] = {{0x00A60F12, ""}, {0x00800F82, "SP3r2"}, {0x00830F10, "SP3r3"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.socket);
        Boot({.eax1 = r.eax1, .socket = r.socket});
        // 0xFFFFFE01 sets each bit outside 8 to 1, so a reader that takes one bit too many gets
        // another number. 170 is stored one bit up, as 340 or 0x154.
        machine.SetSmn(0, 0x5D378, 0xFFFFFE01u | (170u << 1));
        u32 watts = 0;
        GetTDP(&watts);
        EXPECT_EQ(watts, 170u);
        EXPECT_EQ(machine.Accesses(), SmnRead(0x5D378, 0xFFFFFE01u | (170u << 1)));
        CPURelease();
    }
}

// ---- Stacked cache ----

TEST_F(DetectedModelExamplesTest, StackedCacheTestsTheDiesAndSignatures) {
    // On AM5 the die mask is read first, and a signature only for a die that is present: 2 << 22
    // sets bit 23, which is die 1, so one signature read follows, and with no dies there is none.
    // The AM4 class tests a flag at another address, for Vermeer but not for Matisse. The SP3 and
    // FM2 rows have a Vermeer signature and both dies, yet must answer 0 without a read.
    const struct {
        const char* name;
        u32 eax1;
        const char* socket;
        u32 dieMask; // SMN 0x5D3BC
        u8 expected;
        std::vector<u32> smnReads;
    } rows[] = {
        {"Vermeer with the flag", 0x00A20F12, "", 0, 1, {0x5D3C0}},
        {"Matisse reads nothing", 0x00870F10, "", 0, 0, {}},
        {"Raphael die 1 only", 0x00A60F12, "", 2u << 22, 1, {0x5D3BC, 0x32081CE0}},
        {"Granite die 1 only", 0x00B40F40, "", 2u << 22, 1, {0x5D3BC, 0x324A0064}},
        {"Raphael no dies", 0x00A60F12, "", 0, 0, {0x5D3BC}},
        {"SP3r2 never", 0x00A20F12, "SP3r2", 3u << 22, 0, {}},
        {"SP3r3 never", 0x00A20F12, "SP3r3", 3u << 22, 0, {}},
        {"FM2 never", 0x00A20F12, "FM2", 3u << 22, 0, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Boot({.eax1 = r.eax1, .socket = r.socket});
        // Set the same way in each row, so an answer of 0 comes from the class or the die mask and
        // not from a missing flag.
        machine.SetSmn(0, 0x5D3C0, 0x00010000);
        machine.SetSmn(0, 0x5D3BC, r.dieMask);
        machine.SetSmn(0, 0x32081CE0, 0x00800000);
        machine.SetSmn(0, 0x324A0064, 0x04000000);
        u8 x3d = 7;
        bX3DCPU(&x3d);
        EXPECT_EQ(x3d, r.expected);
        std::vector<u32> reads;
        for (const sim::Access& a : machine.Accesses()) {
            // An SMN read starts with a write of the wanted address to index register 0xB8, so
            // these writes list the SMN addresses in the order they were read.
            if (a.op == sim::Op::WritePciConfig && a.address == 0xB8) {
                reads.push_back(a.low);
            }
        }
        EXPECT_EQ(reads, r.smnReads);
        CPURelease();
    }
}

// ---- Core counts ----

TEST_F(DetectedModelExamplesTest, CoreAndThreadCountsOfTheDetectedClass) {
    // Threads are ECX plus one, and bits 15:8 of EBX plus one are the threads per core. Matisse:
    // 15 gives 16 threads, 0x0100 gives two per core, so 8 cores. An ECX of 6 gives 7 threads, and
    // 7 / 2 is cut to 3 cores. Bristol Ridge and AM3+ do not divide: 0x0100 is set, and the cores
    // still equal the threads.
    const struct {
        const char* name;
        u32 eax1;
        const char* socket;
        u32 ecx8;  // CPUID 0x80000008 ECX
        u32 ebx1E; // CPUID 0x8000001E EBX
        u32 cores, threads;
    } rows[] = {
        {"Bristol Ridge", 0x00660F51, "", 3, 0x0100, 4, 4},
        {"Matisse", 0x00870F10, "", 15, 0x0100, 8, 16},
        {"AM5, one thread per core", 0x00A60F12, "", 11, 0, 12, 12},
        {"seven threads, two per core", 0x00A60F12, "", 6, 0x0100, 3, 7},
        {"AM3+", 0x00600F20, "AM3", 7, 0x0100, 8, 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        os.SetCpuid(0x80000008, 0, {0, 0, r.ecx8, 0});
        os.SetCpuid(0x8000001E, 0, {0, r.ebx1E, 0, 0});
        Boot({.eax1 = r.eax1, .socket = r.socket});
        u32 cores = 0, threads = 0;
        GetCPUCoreAndThread(&cores, &threads);
        EXPECT_EQ(cores, r.cores);
        EXPECT_EQ(threads, r.threads);
        EXPECT_EQ(CurrentModel()->m_coreCountCopy, r.cores);
        CPURelease();
    }
}

// Bits 13:12 give the low two bits of the answer and bit 15 adds 4, while bit 14 does not count:
// 0xB000 gives 3 + 4 = 7, 0x8000 gives 4 and 0x4000 gives 0. The two server classes answer 16
// without reading the register.
TEST_F(DetectedModelExamplesTest, CoreNumFromTheCapabilitiesRegister) {
    const struct {
        u32 eax1;
        const char* socket;
        u32 caps;
        u32 expected;
        bool reads;
    } rows[] = {
        {0x00600F20, "AM3", 0x0000B000, 7, true},     {0x00610F01, "FM2", 0x00003000, 3, true},
        {0x00870F10, "", 0x00004000, 0, true},        {0x00A60F12, "", 0x00008000, 4, true},
        {0x00800F82, "SP3r2", 0x0000B000, 16, false}, {0x00830F10, "SP3r3", 0x0000B000, 16, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.socket << " " << std::hex << r.caps);
        Boot({.eax1 = r.eax1, .socket = r.socket});
        machine.SetPci(0, 0x18, 3, 0xE8, r.caps);
        u32 n = 99;
        GetCoreNum(&n);
        EXPECT_EQ(n, r.expected);
        EXPECT_EQ(machine.Accesses(),
                  r.reads ? Accesses{sim::PciRead(0, 0x18, 3, 0xE8, r.caps)} : Accesses{});
        CPURelease();
    }
}

// The blanks around the brand text must be gone from the stored name. The word Sample brings the
// (ES) mark, which is already in place after start-up, before an item is asked for; items 1 and 7
// then give the same text.
TEST_F(DetectedModelExamplesTest, StoredBrandTextCarriesTheSampleMarkExceptOnAm3) {
    const struct {
        u32 eax1;
        const char* socket;
        const wchar_t* stored;
    } rows[] = {
        {0x00600F20, "AM3", L"AMD Sample"},        {0x00610F01, "FM2", L"AMD Sample (ES)"},
        {0x00870F10, "", L"AMD Sample (ES)"},      {0x00A60F12, "", L"AMD Sample (ES)"},
        {0x00800F82, "SP3r2", L"AMD Sample (ES)"}, {0x00830F10, "SP3r3", L"AMD Sample (ES)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.socket);
        Boot({.eax1 = r.eax1, .socket = r.socket, .brand = "  AMD Sample  "});
        EXPECT_EQ(CurrentModel()->m_brandName, r.stored);
        EXPECT_EQ(Info(1), r.stored);
        EXPECT_EQ(Info(7), r.stored);
        CPURelease();
    }
}

// ---- Identification texts ----

TEST_F(DetectedModelExamplesTest, AmdTextsOfTheDetectedClass) {
    // Signature, socket and brand all play a part. 0x00800F82 is Pinnacle Ridge without a map
    // entry but Threadripper on SP3r2. The sample mark depends on case: Sample gets it, sample
    // does not. The Phenom row keeps the blank before Processor. On family 15h the eight units
    // from ecx8 = 7 share four L2 caches, and ecx6 carries the size in KB from bit 16 up. Texts
    // are compared as a whole, so spellings such as Unknow belong to the expected result.
    const TextCase cases[] = {
        {"Pinnacle Ridge", {.eax1 = 0x00800F82}, {{2, L"Pinnacle Ridge"}, {5, L"12 nm"}}},
        {"Summit Ridge", {.eax1 = 0x00800F11}, {{2, L"Summit Ridge"}, {5, L"14 nm"}}},
        {"Picasso", {.eax1 = 0x00810F81}, {{2, L"Picasso"}, {5, L"12 nm"}}},
        {"Raven Ridge", {.eax1 = 0x00810F10}, {{2, L"Raven Ridge"}, {5, L"14 nm"}}},
        {"Renoir", {.eax1 = 0x00860F01}, {{2, L"Renoir"}, {5, L"7 nm"}}},
        {"family 17h model 68h",
         {.eax1 = 0x00860F81, .socket = "AM4"},
         {{2, L"Unknow"}, {5, L"7 nm"}}},
        {"Cezanne", {.eax1 = 0x00A50F00}, {{2, L"Cezanne"}, {5, L"14 nm"}}},
        {"Vermeer", {.eax1 = 0x00A20F10}, {{2, L"Vermeer"}, {5, L"7 nm"}, {6, L"A1"}}},
        {"Bristol Ridge", {.eax1 = 0x00660F51}, {{2, L"Bristol Ridge"}, {5, L"28 nm"}}},
        {"AM4 sample",
         {.eax1 = 0x00A20F10, .brand = "AMD Ryzen Sample"},
         {{6, L"KV-A1"}, {1, L"AMD Ryzen Sample (ES)"}}},
        {"lower-case sample", {.eax1 = 0x00A20F10, .brand = "AMD sample"}, {{1, L"AMD sample"}}},
        {"Granite", {.eax1 = 0x00B40F40}, {{2, L"Granite"}, {5, L"5 nm"}}},
        {"Raphael", {.eax1 = 0x00A60F12}, {{2, L"Raphael"}, {4, L"Socket AM5 (1718)"}}},
        {"Phoenix", {.eax1 = 0x00A70F41}, {{2, L"Phoenix"}}},
        {"AM5 unknown", {.eax1 = 0x00A10F11}, {{2, L"Unknow"}, {5, L"5 nm"}}},
        {"SP3r2 12 nm",
         {.eax1 = 0x00800F82, .socket = "SP3r2"},
         {{2, L"Threadripper"}, {5, L"12 nm"}, {6, L""}}},
        {"SP3r2 14 nm", {.eax1 = 0x00800F11, .socket = "SP3r2"}, {{5, L"14 nm"}}},
        {"SP3r3", {.eax1 = 0x00830F10, .socket = "SP3r3"}, {{2, L"Castle Peak"}, {6, L""}}},
        {"FM2+", {.eax1 = 0x00630F81, .socket = "FM2"}, {{4, L"Socket FM2+ (906)"}, {5, L"28 nm"}}},
        {"FM2", {.eax1 = 0x00610F01, .socket = "FM2"}, {{4, L"Socket FM2 (904)"}, {5, L"32 nm"}}},
        {"FM2 APU brand",
         {.eax1 = 0x00610F01,
          .socket = "FM2",
          .brand = "AMD A10-5800K APU with Radeon(tm) HD Graphics"},
         {{2, L"AMD A10-5800K"}}},
        {"FM2 compute cores brand",
         {.eax1 = 0x00630F81,
          .socket = "FM2",
          .brand = "AMD A10-7850K Radeon R7, 12 Compute Cores 4C+8G"},
         {{2, L"AMD A10-7850K"}}},
        {"FM2 other brand", {.eax1 = 0x00610F01, .socket = "FM2"}, {{2, L"AMD K15"}}},
        {"FM2+ caches", {.eax1 = 0x00630F81, .socket = "FM2", .ecx8 = 3}, {{10, L"2 x 96 KBytes"}}},
        {"FM2 caches", {.eax1 = 0x00610F01, .socket = "FM2", .ecx8 = 3}, {{10, L"2 x 64 KBytes"}}},
        {"FM2 sample",
         {.eax1 = 0x00610F01, .socket = "FM2", .brand = "AMD A8 Sample"},
         {{1, L"AMD A8 Sample (ES)"}}},
        {"FX",
         {.eax1 = 0x00600F20, .socket = "AM3", .brand = "AMD FX(tm)-8350 Eight-Core Processor"},
         {{2, L"AMD FX"}, {6, L"OR-C0"}}},
        {"family 15h without FX",
         {.eax1 = 0x00600F20, .socket = "AM3", .brand = "AMD Opteron"},
         {{2, L"FX"}}},
        {"FX without (tm)",
         {.eax1 = 0x00600F20, .socket = "AM3", .brand = "AMD FX-8350"},
         {{2, L"AMD"}}},
        {"family 15h L2",
         {.eax1 = 0x00600F20, .socket = "AM3", .ecx8 = 7, .ecx6 = 2048u << 16},
         {{11, L"4 x 2048 KBytes"}}},
        {"Phenom",
         {.eax1 = 0x00100FA0,
          .socket = "AM3",
          .brand = "AMD Phenom(tm) II X6 1090T Processor",
          .ecx8 = 3},
         {{2, L"AMD Phenom II X6 1090T "},
          {6, L"E0"},
          {9, L"4 x 64 KBytes"},
          {10, L"4 x 64 KBytes"},
          {11, L"4 x 512 KBytes"}}},
        {"AM3 sample",
         {.eax1 = 0x00100F43, .socket = "AM3", .brand = "AMD Sample"},
         {{1, L"AMD Sample"}, {7, L"AMD Sample"}, {6, L"RB-C3"}}},
        {"family 10h BL-C2", {.eax1 = 0x00100F52, .socket = "AM3"}, {{6, L"BL-C2"}}},
        {"family 10h DA-C3", {.eax1 = 0x00100F63, .socket = "AM3"}, {{6, L"DA-C3"}}},
        {"family 10h D0", {.eax1 = 0x00100F80, .socket = "AM3"}, {{6, L"D0"}}},
        {"family 10h D1", {.eax1 = 0x00100F91, .socket = "AM3"}, {{6, L"D1"}}},
        {"family 10h B3", {.eax1 = 0x00100F23, .socket = "AM3"}, {{6, L"B3"}}},
        {"family 10h model 7",
         {.eax1 = 0x00100F70, .socket = "AM3"},
         {{6, L""}, {13, L""}, {-1, L""}, {3, L""}}},
        {"out of range", {.eax1 = 0x00A60F12}, {{13, L""}, {-1, L""}, {3, L""}}},
    };
    ExpectTexts(cases);
}

// The rows check which part of the cache leaf each code name uses. EDX counts L3 in units of 512
// KB from bit 18 up: for Matisse 32 units are 16 MB, shown as 2 x 8. Renoir has 0 there and goes
// by its cores, two blocks for 8 and one for 4. The first Matisse row reports 256 KB of L2 and
// must still show 512. A count of 12 gives an empty text on Raven Ridge and the raw units on
// Summit Ridge.
TEST_F(DetectedModelExamplesTest, Am4CacheTextsByCodeName) {
    const struct {
        const char* name;
        u32 eax1;
        u32 ecx8, ebx1E;
        u32 ecx6, edx6; // CPUID 0x80000006
        std::vector<std::pair<int, std::wstring>> items;
    } rows[] = {
        {"Vermeer 8 cores 16 threads",
         0x00A20F10,
         15,
         0x0100,
         512u << 16,
         16u << 18,
         {{9, L"8 x 32 KBytes"},
          {10, L"16 x 32 KBytes"},
          {11, L"16 x 512 KBytes"},
          {12, L"2 x 32 MBytes"}}},
        {"Bristol Ridge 4 cores",
         0x00660F51,
         3,
         0,
         1024u << 16,
         16u << 18,
         {{10, L"2 x 96 KBytes"}, {11, L"2 x 1024 KBytes"}, {12, L""}}},
        {"Renoir 8 cores", 0x00860F01, 15, 0x0100, 0, 0, {{12, L"2 x 4 MBytes"}}},
        {"Renoir 4 cores", 0x00860F01, 7, 0x0100, 0, 0, {{12, L"1 x 4 MBytes"}}},
        {"Matisse 32 units, L2 256",
         0x00870F10,
         15,
         0x0100,
         256u << 16,
         32u << 18,
         {{11, L"8 x 512 KBytes"}, {12, L"2 x 8 MBytes"}}},
        {"Matisse 64 units", 0x00870F10, 15, 0x0100, 0, 64u << 18, {{12, L"2 x 16 MBytes"}}},
        {"Raven Ridge 12 units", 0x00810F10, 7, 0x0100, 0, 12u << 18, {{12, L""}}},
        {"Summit Ridge 12 units", 0x00800F11, 7, 0x0100, 0, 12u << 18, {{12, L"12 x 512 KBytes"}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        os.SetCpuid(0x80000008, 0, {0, 0, r.ecx8, 0});
        os.SetCpuid(0x8000001E, 0, {0, r.ebx1E, 0, 0});
        // Set here because Machine has no field for EDX; its ecx6 stays 0, so Boot does not
        // overwrite this leaf.
        os.SetCpuid(0x80000006, 0, {0, 0, r.ecx6, r.edx6});
        Boot({.eax1 = r.eax1});
        for (const auto& [item, text] : r.items) {
            EXPECT_EQ(Info(item), text) << "item " << item;
        }
        CPURelease();
    }
}

TEST_F(DetectedModelExamplesTest, Family10hAnd15hL3TextFromWmi) {
    const struct {
        const char* socket;
        u32 eax1;
        int l3Kb; // 0: WMI reports no caches
        const wchar_t* text;
    } rows[] = {
        // The rows without caches come first: the WMI instances stay.
        {"AM3", 0x00100F43, 0, L"N/A"},
        {"FM2", 0x00630F81, 0, L"N/A"},
        {"AM3", 0x00600F20, 8192, L"8 MBytes"},
        {"FM2", 0x00610F01, 8192, L"8 MBytes"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.socket << " " << r.l3Kb);
        // Each row with a size adds one more instance, so the last row finds two, both with 8192
        // KB, which is 8 MB.
        if (r.l3Kb != 0) {
            os.AddWmiClass(L"root\\cimv2", L"Win32_CacheMemory");
            fake::WmiInstance l3;
            l3.properties[L"DeviceID"] = fake::BstrVariant(L"Cache Memory 2");
            l3.properties[L"MaxCacheSize"] = fake::I4Variant(r.l3Kb);
            os.AddWmiInstance(L"root\\cimv2", L"Win32_CacheMemory", std::move(l3));
        }
        Boot({.eax1 = r.eax1, .socket = r.socket});
        EXPECT_EQ(Info(12), r.text);
        CPURelease();
    }
}

// With units of 512 KB, 64 make 32 MB, shown as 4 x 8, and 256 make 128 MB, shown as 16 x 8. The
// same 256 gives an empty text on SP3r2 and AM5, so a size counts only for a class that knows it.
TEST_F(DetectedModelExamplesTest, ServerL3Columns) {
    const struct {
        const char* socket;
        u32 eax1;
        u32 units;
        const wchar_t* text;
    } rows[] = {
        {"SP3r2", 0x00800F82, 64, L"4 x 8 MBytes"},
        {"SP3r2", 0x00800F82, 256, L""},
        {"SP3r3", 0x00830F10, 256, L"16 x 8 MBytes"},
        {"SP3r3", 0x00830F10, 0, L""},
        {"", 0x00A60F12, 256, L""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.socket << " " << r.units);
        os.SetCpuid(0x80000006, 0, {0, 0, 0, r.units << 18});
        Boot({.eax1 = r.eax1, .socket = r.socket});
        EXPECT_EQ(Info(12), r.text);
        CPURelease();
    }
}

TEST_F(DetectedModelExamplesTest, IntelTextsOfTheDetectedClass) {
    // The LPC bridge carried by the rows with signatures 0x0005065x. There the last digit, the
    // stepping, picks the name: 4 is SkyLake-X, 7 is Cascade Lake-X, 3 and 6 are KabyLake-X.
    const u32 x299 = 0xA2D28086;
    // Item 0 is EDX followed by EAX, each as eight hex digits. Item 6 goes by the stepping, the
    // last digit of the signature, and the classes treat an unlisted one differently: Sandy Bridge
    // gives UNKNOW! and Ivy Bridge an empty text. The unclaimed signature 0x000806E9 gets the
    // KabyLake texts.
    const TextCase cases[] = {
        {"Sandy Bridge item 0",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000206A7, .edx1 = 0xBFEBFBFF},
         {{0, L"BFEBFBFF000206A7"}, {6, L"D2"}}},
        {"Sandy Bridge D1", {.hostBridge = kIntelHostBridge, .eax1 = 0x000206A6}, {{6, L"D1"}}},
        {"Sandy Bridge stepping 4",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000206A4},
         {{6, L"UNKNOW!"}}},
        {"Sandy Bridge stepping 8",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000206A8},
         {{6, L"UNKNOW!"}}},
        {"Ivy Bridge C0", {.hostBridge = kIntelHostBridge, .eax1 = 0x000306A4}, {{6, L"C0"}}},
        {"Ivy Bridge E1", {.hostBridge = kIntelHostBridge, .eax1 = 0x000306A9}, {{6, L"E1"}}},
        {"Ivy Bridge stepping 3", {.hostBridge = kIntelHostBridge, .eax1 = 0x000306A3}, {{6, L""}}},
        {"Ivy Bridge-E",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000306E4},
         {{2, L"Intel Ivy Bridge-E"}, {5, L"32 nm"}, {6, L"C0"}}},
        {"Sandy Bridge-E",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000206D7},
         {{2, L"Intel Sandy Bridge-E"}, {6, L"C0"}}},
        {"Broadwell-E",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000406F1},
         {{2, L"Intel Broadwell-E/EP"}, {6, L""}}},
        {"Haswell-E",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000306F2},
         {{2, L"Intel Haswell-E/EP"}}},
        {"Broadwell desktop",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x00040671},
         {{2, L"Intel Haswell"},
          {4, L"LGA1150"},
          {5, L"22 nm"},
          {9, L"4 x 32 KBytes"},
          {11, L"4 x 256 KBytes"}}},
        {"Coffee Lake",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000906EA},
         {{2, L"Intel Coffee Lake"}, {4, L"LGA1151"}, {5, L"14 nm"}}},
        {"Kaby Lake",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000906E9},
         {{2, L"Intel KabyLake"}}},
        {"Comet Lake",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000A0655},
         {{2, L"Intel Comet Lake"}, {4, L"LGA1200"}}},
        {"Rocket Lake",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000A0671},
         {{2, L"Intel Rocket Lake"},
          {4, L"LGA1200"},
          {5, L"14 nm"},
          {8, L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX, AVX2, FMA3, TSX"}}},
        {"Tiger Lake",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000806C1},
         {{2, L"Intel Tiger Lake"},
          {4, L"LGA1151"},
          {5, L"10 nm"},
          {8, L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX(1,2,512F), FMA3, SHA"},
          {9, L"4 x 48 KBytes"},
          {11, L"4 x 1280 KBytes"}}},
        {"unclaimed signature",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000806E9},
         {{2, L"Intel KabyLake"}, {4, L"LGA1151"}, {5, L"14 nm"}}},
        {"SkyLake-X",
         {.hostBridge = kIntelHostBridge, .lpc = x299, .eax1 = 0x00050654},
         {{2, L"Intel SkyLake-X"}, {4, L"LGA2066"}, {5, L"14 nm"}, {11, L"4 x 1024 KBytes"}}},
        {"Cascade Lake-X",
         {.hostBridge = kIntelHostBridge, .lpc = x299, .eax1 = 0x00050657},
         {{2, L"Intel Cascade Lake-X"}}},
        {"KabyLake-X 6",
         {.hostBridge = kIntelHostBridge, .lpc = x299, .eax1 = 0x00050656},
         {{2, L"Intel KabyLake-X"}}},
        {"KabyLake-X 3",
         {.hostBridge = kIntelHostBridge, .lpc = x299, .eax1 = 0x00050653},
         {{2, L"Intel KabyLake-X"}}},
        {"Alder Lake",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x00090672},
         {{2, L"Intel Alder Lake"}, {4, L"LGA1700"}, {5, L"10 nm"}}},
        {"Raptor Lake P",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000B06A2},
         {{2, L"Intel Raptor Lake"}}},
        {"Arrow Lake",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000C0662},
         {{2, L"Intel Arrow Lake"},
          {4, L"LGA1851"},
          {5, L"7 nm"},
          {8, L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX, AVX2, FMA3, TSX"},
          {10, L"4 x 64 KBytes"},
          {11, L"4 x 256 KBytes"}}},
        {"Meteor Lake",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000A06A4},
         {{2, L"Intel Meteor Lake"},
          {8, L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, AES, AVX, AVX2, FMA3, SHA"},
          {10, L"4 x 64 KBytes"},
          {11, L"4 x 2 MBytes"}}},
        {"Skylake steppings", {.hostBridge = kIntelHostBridge, .eax1 = 0x000506E3}, {{6, L"C0"}}},
        {"Skylake stepping 7",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000506E7},
         {{6, L""}, {3, L""}, {13, L""}, {-1, L""}}},
        {"Coffee Lake stepping 12",
         {.hostBridge = kIntelHostBridge, .eax1 = 0x000906EC},
         {{6, L""}}},
    };
    ExpectTexts(cases);
}

// ---- Intel brand and L3 texts ----

TEST_F(DetectedModelExamplesTest, IntelSampleMarkAndBrandTrimming) {
    const struct {
        const char* name;
        const char* brand;
        // The mark is bit 27. The second row sets bit 59, which is bit 27 of the upper half, to
        // catch a test of the wrong half.
        uint64_t msrCe;
        const wchar_t* text;
    } rows[] = {
        {"bit 27 marks a sample", "Intel(R) Core(TM) i7-2600K CPU", 1u << 27,
         L"Intel(R) Core(TM) i7-2600K CPU (ES)"},
        {"bit 59 does not", "Intel(R) Core(TM) i7-2600K CPU", 1ull << 59,
         L"Intel(R) Core(TM) i7-2600K CPU"},
        {"leading blanks", "        Intel(R) Xeon(R) CPU", 0, L"Intel(R) Xeon(R) CPU"},
        {"48 characters", "Intel(R) Core(TM) i9-14900K CPU @ 3.20GHz ABCDEF", 0,
         L"Intel(R) Core(TM) i9-14900K CPU @ 3.20GHz ABCDEF"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The processor reports its brand in three CPUID leaves of 16 bytes, so 48 characters are
        // the limit, and the last row fills it with no room for a terminator.
        ASSERT_LE(std::string(r.brand).size(), 48u);
        machine.SetMsr(0xCE, r.msrCe);
        Boot({.hostBridge = kIntelHostBridge, .eax1 = 0x000206A7, .brand = r.brand});
        EXPECT_EQ(Info(1), r.text);
        // Item 1 has read the MSR as well; without this the count below would include that read.
        machine.ClearAccesses();
        EXPECT_EQ(Info(7), r.text);
        // Item 7 is item 1 again, with its own read of MSR 0xCE.
        EXPECT_EQ(machine.AccessesOf(sim::Op::ReadMsr).size(), 1u) << machine.Dump();
        EXPECT_EQ(machine.AccessesOf(sim::Op::ReadMsr)[0].address, 0xCEu);
        CPURelease();
    }
}

struct IntelL3Row {
    const char* name;
    u32 eax1;
    const wchar_t* text;
};

// Checks item 12 for one Intel signature after another. AddL3 has to come before Check, because
// the WMI data stays the same for the rows of a test; leaving it out is the case of a machine that
// reports no cache.
class IntelL3TextTest : public DetectedModelExamplesTest {
protected:
    void Check(const std::vector<IntelL3Row>& rows) {
        for (const IntelL3Row& r : rows) {
            SCOPED_TRACE(r.name);
            Boot({.hostBridge = kIntelHostBridge, .eax1 = r.eax1});
            EXPECT_EQ(Info(12), r.text);
            CPURelease();
        }
    }
    // Without a value the cache is listed but has no MaxCacheSize property. That is a different
    // case from no cache at all: Haswell answers Unknown! to the first and an empty text to the
    // second.
    void AddL3(std::optional<int32_t> kb) {
        os.AddWmiClass(L"root\\cimv2", L"Win32_CacheMemory");
        fake::WmiInstance l3;
        l3.properties[L"DeviceID"] = fake::BstrVariant(L"Cache Memory 2");
        if (kb) {
            l3.properties[L"MaxCacheSize"] = fake::I4Variant(*kb);
        }
        os.AddWmiInstance(L"root\\cimv2", L"Win32_CacheMemory", std::move(l3));
    }
};

TEST_F(IntelL3TextTest, EightMegabytesInEveryOlderClass) {
    AddL3(8192);
    Check({{"Sandy Bridge", 0x000206A7, L"8 MBytes"},
           {"Sandy Bridge-E", 0x000206D7, L"8 MBytes"},
           {"Ivy Bridge", 0x000306A9, L"8 MBytes"},
           {"Haswell", 0x000306C3, L"8 MBytes"},
           {"Haswell-E", 0x000306F2, L"8 MBytes"},
           {"Skylake", 0x000506E3, L"8 MBytes"}});
}

// The Sandy Bridge and Ivy Bridge classes turn a missing size into 0 MB, while the Haswell classes
// hand on the text Unknown! without a unit.
TEST_F(IntelL3TextTest, AnUnreadableSizeIsZeroOrCopied) {
    AddL3(std::nullopt);
    Check({{"Sandy Bridge", 0x000206A7, L"0 MBytes"},
           {"Sandy Bridge-E", 0x000206D7, L"0 MBytes"},
           {"Ivy Bridge", 0x000306A9, L"0 MBytes"},
           {"Haswell", 0x000306C3, L"Unknown!"},
           {"Haswell-E", 0x000306F2, L"Unknown!"}});
}

// There is no AddL3 call, so WMI has no cache to report. Sandy Bridge and Ivy Bridge answer as
// they do for an unreadable size; the Haswell classes give an empty text instead.
TEST_F(IntelL3TextTest, NoL3CacheIsZeroOrEmpty) {
    Check({{"Sandy Bridge", 0x000206A7, L"0 MBytes"},
           {"Sandy Bridge-E", 0x000206D7, L"0 MBytes"},
           {"Ivy Bridge", 0x000306A9, L"0 MBytes"},
           {"Haswell", 0x000306C3, L""},
           {"Haswell-E", 0x000306F2, L""}});
}

} // namespace
