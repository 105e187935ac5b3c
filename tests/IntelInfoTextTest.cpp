// The identification texts of the nine Intel models through the GetCPUInfo
// export: the rules they share (range, item 0, the brand string and its
// sample suffix, item 7), each class's texts over the signatures, steppings
// and core counts it tells apart, the two L3 forms, the constructors' brand
// member, and the same texts under a decimal-comma locale.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HaswellCPU.h"
#include "intel/HaswellCPU_EP.h"
#include "intel/IvyBridgeCPU.h"
#include "intel/SandyBridgeCPU.h"
#include "intel/SandyBridgeCPU_EP.h"
#include "intel/SkyLakeCPU.h"
#include "intel/SkyLakeCPU_X.h"
#include "support/DecimalCommaLocale.h"
#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

// The L3 test files its cache class and its one instance under this namespace and class name, so
// both calls there must use the same pair.
constexpr wchar_t kCimv2[] = L"root\\cimv2";
constexpr wchar_t kCacheClass[] = L"Win32_CacheMemory";
// Bit 27 of the low half of register 0xCE. When it is set, items 1 and 7 end in " (ES)"; the same
// bit in the high half has no such effect.
constexpr u32 SAMPLE_LOW = 1u << 27;

using Builder = CPU* (*)(const HwAccessTable*);

// Gives every constructor the same function type, so that the tables can hold one per row. The
// result is an owning raw pointer: Install passes it on to InstallModel, and the constructors'
// test puts it in a unique_ptr.
template <typename Model> CPU* Make(const HwAccessTable* table) {
    return new Model(table);
}

// The brand member of a class that has one of its own.
template <typename Model> const std::wstring* OwnBrand(const CPU& cpu) {
    // The cast is unchecked, so cpu must really be a Model. The table keeps this by pairing
    // Make<X> with OwnBrand<X> in each row; a row that mixed two classes would have undefined
    // behaviour. Naming the member through Model picks the class's own one, which hides the one in
    // CPU.
    return &static_cast<const Model&>(cpu).m_brandName;
}

struct ModelKind {
    const char* name;
    Builder build;
    const std::wstring* (*ownBrand)(const CPU&); // null: the brand is CPU::m_brandName
    // Selects the expected L3 text: true takes L3Case::numberForm, where the text is rebuilt from
    // its leading number, and false takes copyForm, where it is passed on as it is.
    bool l3NumberForm;
};

// The order of the rows matters to the locale test: AllTexts appends 13 items for each row, so its
// element 12 is item 12 of the first row. Putting another class first would change what that index
// means.
const ModelKind kAllModels[] = {
    {"SandyBridgeCPU", Make<SandyBridgeCPU>, nullptr, true},
    {"SandyBridgeCPU_EP", Make<SandyBridgeCPU_EP>, OwnBrand<SandyBridgeCPU_EP>, true},
    {"IvyBridgeCPU", Make<IvyBridgeCPU>, OwnBrand<IvyBridgeCPU>, true},
    {"HaswellCPU", Make<HaswellCPU>, nullptr, false},
    {"HaswellCPU_EP", Make<HaswellCPU_EP>, OwnBrand<HaswellCPU_EP>, false},
    {"SkyLakeCPU", Make<SkyLakeCPU>, OwnBrand<SkyLakeCPU>, false},
    {"SkyLakeCPU_X", Make<SkyLakeCPU_X>, OwnBrand<SkyLakeCPU_X>, false},
    {"AlderLakeCPU", Make<AlderLakeCPU>, OwnBrand<AlderLakeCPU>, false},
    {"ArrowLakeCPU", Make<ArrowLakeCPU>, OwnBrand<ArrowLakeCPU>, false},
};

class IntelInfoTextTest : public LibraryFixture {
protected:
    // The high half of register 0x35 is the core count and the low half the thread count. It must
    // be set before a model is built, since the model takes its count from it; this is where the
    // "4 x" of the cache texts comes from.
    void SetUp() override {
        machine.SetMsr(0x35, (4u << 16) | 8u, 0); // 4 cores, 8 threads
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
    }

    // Builds the model from the machine's state at this moment, so registers and CPUID leaves that
    // its constructor reads have to be set before the call. The constructor reads 0xCE for its
    // brand, and clearing the accesses last leaves a test with only those that its own calls make.
    // The calls recorded by the fake OS are not cleared here.
    CPU& Install(Builder build) {
        CPU* model = build(machine.Table());
        InstallModel(model);
        machine.ClearAccesses();
        return *model;
    }
    // Replaces the whole of leaf 1, so EBX, ECX and EDX become 0. A model that is already
    // installed follows the new signature at its next text; the Meteor Lake test switches to Arrow
    // Lake in this way.
    void SetEax(u32 eax) { os.SetCpuid(1, 0, {eax, 0, 0, 0}); }
    // Every item of every class, with a cached L3 text that holds a fraction.
    std::vector<std::wstring> AllTexts() {
        // Collects 13 texts for each of the nine classes, 117 in a fixed order, so two runs can be
        // compared as whole vectors.
        std::vector<std::wstring> texts;
        for (const ModelKind& kind : kAllModels) {
            CPU& model = Install(kind.build);
            // With a device id and a text already in place, item 12 answers from the cached text
            // and needs no WMI. The fraction makes the number form depend on the decimal point:
            // 7.6 rounds to 8, but a parser that expects a comma would stop at 7.
            model.m_cacheDeviceId = L"Cache Memory 2";
            model.m_l3CacheText = L"7.6 MBytes";
            model.m_performanceCores = 6;
            model.m_atomCores = 8;
            // The loop includes item 3, which is empty, so that the index of a text within its
            // class equals its item number.
            for (int item = 0; item <= 12; ++item) {
                texts.push_back(Info(item));
            }
        }
        return texts;
    }

    static std::wstring Info(int item) {
        // Starting from null means that an export which left the pointer alone would not hand
        // TakeBstr an indeterminate value.
        BSTR text = nullptr;
        GetCPUInfo(&text, item);
        return TakeBstr(text);
    }
};

TEST_F(IntelInfoTextTest, ItemsOutsideTheRangeAndItem3AreEmpty) {
    // A brand is set so that an item wrongly answered with the brand text would not pass as empty.
    os.SetBrandString("Intel(R) Core(TM) CPU");
    for (const ModelKind& kind : kAllModels) {
        SCOPED_TRACE(kind.name);
        Install(kind.build);
        // The values are the neighbours of the range 0 to 12, the gap at 3 and both ends of int.
        // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
        // it cannot simply be negated as one.
        for (int item : {-1, 3, 13, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
            EXPECT_EQ(Info(item), L"") << item;
        }
        // None of them reads a register.
        EXPECT_TRUE(machine.Accesses().empty());
    }
}

TEST_F(IntelInfoTextTest, Item0IsLeaf1EdxThenEaxInSixteenHexDigits) {
    for (const ModelKind& kind : kAllModels) {
        SCOPED_TRACE(kind.name);
        Install(kind.build);
        // The leaf is set after the model was installed, so the text has to come from CPUID at the
        // time of the call and not from a value kept by the constructor.
        os.SetCpuid(1, 0, {0x000206A7, 0, 0, 0xBFEBFBFF});
        EXPECT_EQ(Info(0), L"BFEBFBFF000206A7");
        // Each half is padded to eight digits by itself: EDX 0x1 gives 00000001 and EAX 0xA gives
        // 0000000A. Without the padding the two halves could not be told apart.
        os.SetCpuid(1, 0, {0x00000A, 0, 0, 0x1});
        EXPECT_EQ(Info(0), L"000000010000000A");
    }
}

struct BrandCase {
    const char* name;
    // A std::string rather than a char pointer, because one row holds a zero byte in the middle
    // and needs its explicit length of 18. The row for 48 characters supplies 49, so its final 6
    // falls off and the text ends in 012345.
    std::string cpuid; // the 48 bytes of leaves 0x80000002..4
    // The two halves of register 0xCE that the row installs; they are also the values expected in
    // the recorded read and in the model's scratch pair.
    u32 ceLow;
    u32 ceHigh;
    std::wstring expected;
};

// Trimming comes before the suffix: "  Genuine Intel(R) CPU 0000 " loses its outer blanks and then
// gets " (ES)" with a single blank between. For an empty brand the suffix stands alone and keeps
// its leading blank, which a trim at the end would remove.
const BrandCase kBrandCases[] = {
    {"leading blanks", "        Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz", 0, 0,
     L"Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz"},
    {"trailing blank and tab, leading tab", "\tIntel(R) Xeon(R) CPU \t ", 0, 0,
     L"Intel(R) Xeon(R) CPU"},
    {"48 characters, no zero byte", "Intel(R) Core(TM) i9-14900K CPU @ 3.20GHz 0123456", 0, 0,
     L"Intel(R) Core(TM) i9-14900K CPU @ 3.20GHz 012345"},
    {"ends at the first zero byte", std::string("Intel(R) Core\0(TM)", 18), 0, 0, L"Intel(R) Core"},
    {"sample bit 27 set", "  Genuine Intel(R) CPU 0000 ", SAMPLE_LOW, 0,
     L"Genuine Intel(R) CPU 0000 (ES)"},
    {"bit 27 of the high half (bit 59)", "Genuine Intel(R) CPU 0000", 0, SAMPLE_LOW,
     L"Genuine Intel(R) CPU 0000"},
    {"other bits of the low half", "Intel(R) CPU", ~SAMPLE_LOW, 0xFFFFFFFF, L"Intel(R) CPU"},
    {"no brand string, sample bit set", "", SAMPLE_LOW, 0, L" (ES)"},
    {"blanks only", "      ", 0, 0, L""},
};

TEST_F(IntelInfoTextTest, BrandStringTrimmedWithTheSampleSuffix) {
    for (const BrandCase& c : kBrandCases) {
        SCOPED_TRACE(c.name);
        os.SetBrandString(c.cpuid);
        // The register and the brand are set before the models are built, because each constructor
        // works out its brand from the same two sources.
        machine.SetMsr(0xCE, c.ceLow, c.ceHigh);
        for (const ModelKind& kind : kAllModels) {
            SCOPED_TRACE(kind.name);
            CPU& model = Install(kind.build);
            os.ClearCalls();
            EXPECT_EQ(Info(1), c.expected);
            // One read of the platform information register, into the scratch pair.
            EXPECT_EQ(machine.Accesses(),
                      std::vector<sim::Access>{sim::MsrRead(0xCE, c.ceLow, c.ceHigh)});
            // The read leaves the whole register in the model's scratch pair, not just the tested
            // bit, so a caller must not expect earlier contents of the pair to survive item 1.
            EXPECT_EQ(model.m_msrLow, c.ceLow);
            EXPECT_EQ(model.m_msrHigh, c.ceHigh);
        }
    }
}

TEST_F(IntelInfoTextTest, BrandStringGoesThroughTheThreadsAnsiCodePage) {
    os.SetBrandString("  Intel(R) CPU  ");
    Install(Make<SkyLakeCPU>);
    // Install clears the machine's record but not that of the fake OS, where the constructor's own
    // work on the brand may have left conversions. Without this the exact comparison below could
    // see more than one.
    os.ClearCalls();
    EXPECT_EQ(Info(1), L"Intel(R) CPU");
    // The two blanks after the comma and the two at the end belong to the brand string. The
    // conversion therefore receives it untrimmed, and the blanks are removed from the wide text
    // afterwards.
    EXPECT_EQ(os.Conversions(), std::vector<std::string>{"AnsiToWide(Thread,  Intel(R) CPU  )"});
}

TEST_F(IntelInfoTextTest, Item7RepeatsItem1WithItsOwnRegisterRead) {
    os.SetBrandString(" Intel(R) Core(TM) i5 ");
    // 0x2400 and 0x800 are bits that must not influence the text; they only have to show up in the
    // recorded value, which proves that the full register was read.
    machine.SetMsr(0xCE, SAMPLE_LOW | 0x2400, 0x800);
    for (const ModelKind& kind : kAllModels) {
        SCOPED_TRACE(kind.name);
        CPU& model = Install(kind.build);
        EXPECT_EQ(Info(7), L"Intel(R) Core(TM) i5 (ES)");
        EXPECT_EQ(machine.Accesses(),
                  std::vector<sim::Access>{sim::MsrRead(0xCE, SAMPLE_LOW | 0x2400, 0x800)});
        // The register changed since: item 7 reads it again.
        machine.SetMsr(0xCE, 0, 0);
        // A junk value in the scratch pair shows whether item 7 really reads again: afterwards the
        // low half must be 0, the new register value, and the suffix must be gone.
        model.m_msrLow = 0xDEAD;
        EXPECT_EQ(Info(7), L"Intel(R) Core(TM) i5");
        EXPECT_EQ(model.m_msrLow, 0u);
        // Puts the sample bit back for the next class, whose first item 7 expects the suffix and
        // the full recorded value.
        machine.SetMsr(0xCE, SAMPLE_LOW | 0x2400, 0x800);
    }
}

TEST_F(IntelInfoTextTest, AnUnansweredRegisterReadGivesNoSuffix) {
    os.SetBrandString("Intel(R) CPU");
    machine.SetMsr(0xCE, SAMPLE_LOW, 0);
    // The register does hold the sample bit, but from here on reads get no answer, so the bit must
    // not reach the text.
    machine.SetUnanswered(sim::Op::ReadMsr);
    CPU& model = Install(Make<HaswellCPU>);
    // Stale scratch contents with the sample bit set: if an unanswered read left them alone, the
    // text would wrongly end in " (ES)". Both halves have to come out as 0.
    model.m_msrLow = SAMPLE_LOW;
    model.m_msrHigh = 7;
    EXPECT_EQ(Info(1), L"Intel(R) CPU");
    EXPECT_EQ(model.m_msrLow, 0u);
    EXPECT_EQ(model.m_msrHigh, 0u);
}

// --- Per-class texts ---

constexpr wchar_t kAvx[] = L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX";
// Expected by rows of SkyLakeCPU, AlderLakeCPU and ArrowLakeCPU, so a change to this text touches
// three classes' cases.
constexpr wchar_t kTsx[] = L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX, AVX2, FMA3, TSX";
// Only the Tiger Lake row uses this form, with the AVX levels in brackets. Meteor Lake also ends
// in SHA but has a text of its own in its row, without VT-x.
constexpr wchar_t kSha[] =
    L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX(1,2,512F), FMA3, SHA";

using Items = std::vector<std::pair<int, std::wstring>>;

struct TextCase {
    const char* name;
    // The class is chosen by the row and not derived from the signature. So 0x000906EA appears
    // twice: SkyLakeCPU calls it Coffee Lake, and SkyLakeCPU_X calls it KabyLake-X.
    Builder build;
    // CPUID leaf 1 EAX. Its low four bits are the stepping: 0x000206A7 is signature 0x206A0 with
    // stepping 7.
    u32 eax;
    // Only the listed items are checked. An item that is left out is untested, not expected to be
    // empty; an empty text is written out as L"".
    Items items;
};

// Core count 4 throughout.
const TextCase kTextCases[] = {
    // SandyBridgeCPU
    {"Sandy Bridge D2",
     Make<SandyBridgeCPU>,
     0x000206A7,
     {{2, L"Intel Sandy Bridge"},
      {4, L"LGA1155"},
      {5, L"32 nm"},
      {6, L"D2"},
      {8, kAvx},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Sandy Bridge stepping 6", Make<SandyBridgeCPU>, 0x000206A6, {{6, L"D1"}}},
    {"Sandy Bridge stepping 5", Make<SandyBridgeCPU>, 0x000206A5, {{6, L"D1"}}},
    {"Sandy Bridge stepping 4", Make<SandyBridgeCPU>, 0x000206A4, {{6, L"UNKNOW!"}}},
    {"Sandy Bridge stepping 8", Make<SandyBridgeCPU>, 0x000206A8, {{6, L"UNKNOW!"}}},
    {"Sandy Bridge stepping 0", Make<SandyBridgeCPU>, 0x000206A0, {{6, L"UNKNOW!"}}},
    {"Sandy Bridge stepping 15", Make<SandyBridgeCPU>, 0x000206AF, {{6, L"UNKNOW!"}}},
    // SandyBridgeCPU_EP
    {"Sandy Bridge-E",
     Make<SandyBridgeCPU_EP>,
     0x000206E6,
     {{2, L"Intel Sandy Bridge-E"},
      {4, L"LGA2011"},
      {5, L"32 nm"},
      {6, L"C0"},
      {8, kAvx},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Ivy Bridge-E",
     Make<SandyBridgeCPU_EP>,
     0x000306E4,
     {{2, L"Intel Ivy Bridge-E"}, {4, L"LGA2011"}, {5, L"32 nm"}, {6, L"C0"}}},
    {"Sandy Bridge-E stepping 7", Make<SandyBridgeCPU_EP>, 0x000206E7, {{6, L"C0"}}},
    // IvyBridgeCPU
    {"Ivy Bridge E1",
     Make<IvyBridgeCPU>,
     0x000306A9,
     {{2, L"Intel Ivy Bridge"},
      {4, L"LGA1155"},
      {5, L"22 nm"},
      {6, L"E1"},
      {8, kAvx},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Ivy Bridge stepping 3", Make<IvyBridgeCPU>, 0x000306A3, {{6, L""}}},
    {"Ivy Bridge stepping 4", Make<IvyBridgeCPU>, 0x000306A4, {{6, L"C0"}}},
    {"Ivy Bridge stepping 1", Make<IvyBridgeCPU>, 0x000306A1, {{6, L""}}},
    {"Ivy Bridge stepping 0", Make<IvyBridgeCPU>, 0x000306A0, {{6, L"A0"}}},
    {"Ivy Bridge stepping 5", Make<IvyBridgeCPU>, 0x000306A5, {{6, L"K0"}}},
    // HaswellCPU: the stepping table
    {"Haswell C0",
     Make<HaswellCPU>,
     0x000306C3,
     {{2, L"Intel Haswell"},
      {4, L"LGA1150"},
      {5, L"22 nm"},
      {6, L"C0"},
      {8, kAvx},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Haswell signature 0x40670",
     Make<HaswellCPU>,
     0x00040671,
     {{2, L"Intel Haswell"}, {4, L"LGA1150"}, {5, L"22 nm"}, {6, L""}}},
    {"Haswell stepping 0", Make<HaswellCPU>, 0x000306C0, {{6, L"A0"}}},
    {"Haswell stepping 2", Make<HaswellCPU>, 0x000306C2, {{6, L"B0"}}},
    {"Haswell stepping 4", Make<HaswellCPU>, 0x000306C4, {{6, L"C0"}}},
    {"Haswell stepping 5", Make<HaswellCPU>, 0x000306C5, {{6, L"K0"}}},
    {"Haswell stepping 6", Make<HaswellCPU>, 0x000306C6, {{6, L"D0"}}},
    {"Haswell stepping 7", Make<HaswellCPU>, 0x000306C7, {{6, L""}}},
    {"Haswell stepping 8", Make<HaswellCPU>, 0x000306C8, {{6, L"E0"}}},
    {"Haswell stepping 9", Make<HaswellCPU>, 0x000306C9, {{6, L"E1"}}},
    {"Haswell stepping 10", Make<HaswellCPU>, 0x000306CA, {{6, L""}}},
    // HaswellCPU_EP
    {"Haswell-E",
     Make<HaswellCPU_EP>,
     0x000306F2,
     {{2, L"Intel Haswell-E/EP"},
      {4, L"LGA2011"},
      {5, L"22 nm"},
      {6, L""},
      {8, L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AVX(1,2), FMA3"},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Broadwell-E",
     Make<HaswellCPU_EP>,
     0x000406F1,
     {{2, L"Intel Broadwell-E/EP"}, {4, L"LGA2011"}, {5, L"22 nm"}, {6, L""}}},
    // SkyLakeCPU
    {"Rocket Lake",
     Make<SkyLakeCPU>,
     0x000A0671,
     {{2, L"Intel Rocket Lake"},
      {4, L"LGA1200"},
      {5, L"14 nm"},
      {6, L""},
      {8, kTsx},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Comet Lake",
     Make<SkyLakeCPU>,
     0x000A0655,
     {{2, L"Intel Comet Lake"}, {4, L"LGA1200"}, {5, L"14 nm"}, {6, L"K0"}, {8, kTsx}}},
    {"Tiger Lake",
     Make<SkyLakeCPU>,
     0x000806C1,
     {{2, L"Intel Tiger Lake"},
      {4, L"LGA1151"},
      {5, L"10 nm"},
      {8, kSha},
      {9, L"4 x 48 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 1280 KBytes"}}},
    {"Skylake",
     Make<SkyLakeCPU>,
     0x000506E3,
     {{2, L"Intel SkyLake"}, {4, L"LGA1151"}, {5, L"14 nm"}, {6, L"C0"}, {8, kTsx}}},
    {"Coffee Lake, stepping 10",
     Make<SkyLakeCPU>,
     0x000906EA,
     {{2, L"Intel Coffee Lake"},
      {4, L"LGA1151"},
      {5, L"14 nm"},
      {6, L""},
      {9, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Coffee Lake, stepping 15", Make<SkyLakeCPU>, 0x000906EF, {{2, L"Intel Coffee Lake"}}},
    {"Kaby Lake, stepping 9",
     Make<SkyLakeCPU>,
     0x000906E9,
     {{2, L"Intel KabyLake"}, {4, L"LGA1151"}, {5, L"14 nm"}, {6, L"E1"}}},
    {"Kaby Lake, stepping 0", Make<SkyLakeCPU>, 0x000906E0, {{2, L"Intel KabyLake"}}},
    {"a signature no class claims",
     Make<SkyLakeCPU>,
     0x000806E9,
     {{2, L"Intel KabyLake"}, {4, L"LGA1151"}, {5, L"14 nm"}, {8, kTsx}, {11, L"4 x 256 KBytes"}}},
    {"Skylake signature with extended family bits",
     Make<SkyLakeCPU>,
     0x0FF506E3,
     {{2, L"Intel SkyLake"}}},
    // SkyLakeCPU_X: the stepping is part of the code name
    {"Skylake-X",
     Make<SkyLakeCPU_X>,
     0x00050654,
     {{2, L"Intel SkyLake-X"},
      {4, L"LGA2066"},
      {5, L"14 nm"},
      {6, L"C0"},
      {8, L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX, AVX2, AVX512F, FMA3, TSX"},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 1024 KBytes"}}},
    {"Cascade Lake-X",
     Make<SkyLakeCPU_X>,
     0x00050657,
     {{2, L"Intel Cascade Lake-X"}, {4, L"LGA2066"}, {5, L"14 nm"}, {11, L"4 x 1024 KBytes"}}},
    {"Skylake-X stepping 6", Make<SkyLakeCPU_X>, 0x00050656, {{2, L"Intel KabyLake-X"}}},
    {"Skylake-X stepping 3", Make<SkyLakeCPU_X>, 0x00050653, {{2, L"Intel KabyLake-X"}}},
    {"Skylake-X with bits above bit 19", Make<SkyLakeCPU_X>, 0x00F50654, {{2, L"Intel SkyLake-X"}}},
    {"Coffee Lake on the X299 chipset",
     Make<SkyLakeCPU_X>,
     0x000906EA,
     {{2, L"Intel KabyLake-X"}, {4, L"LGA2066"}}},
    // AlderLakeCPU (not a refresh part here)
    {"Alder Lake",
     Make<AlderLakeCPU>,
     0x00090672,
     {{2, L"Intel Alder Lake"},
      {4, L"LGA1700"},
      {5, L"10 nm"},
      {6, L"B0"},
      {8, kTsx},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Raptor Lake",
     Make<AlderLakeCPU>,
     0x000B0671,
     {{2, L"Intel Raptor Lake"},
      {4, L"LGA1700"},
      {5, L"10 nm"},
      {8, kTsx},
      {9, L"4 x 32 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Raptor Lake P", Make<AlderLakeCPU>, 0x000B06A3, {{2, L"Intel Raptor Lake"}}},
    {"Raptor Lake S", Make<AlderLakeCPU>, 0x000B06F2, {{2, L"Intel Raptor Lake"}}},
    {"Alder Lake N", Make<AlderLakeCPU>, 0x000B06E0, {{2, L"Intel Alder Lake"}}},
    {"Alder Lake mobile", Make<AlderLakeCPU>, 0x000906A4, {{2, L"Intel Alder Lake"}, {6, L"C0"}}},
    // ArrowLakeCPU
    {"Arrow Lake",
     Make<ArrowLakeCPU>,
     0x000C0662,
     {{2, L"Intel Arrow Lake"},
      {4, L"LGA1851"},
      {5, L"7 nm"},
      {6, L"B0"},
      {8, kTsx},
      {9, L"4 x 32 KBytes"},
      {10, L"4 x 64 KBytes"},
      {11, L"4 x 256 KBytes"}}},
    {"Meteor Lake",
     Make<ArrowLakeCPU>,
     0x000A06A4,
     {{2, L"Intel Meteor Lake"},
      {4, L"LGA1851"},
      {5, L"7 nm"},
      {6, L"C0"},
      {8, L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, AES, AVX, AVX2, FMA3, SHA"},
      {10, L"4 x 64 KBytes"},
      {11, L"4 x 2 MBytes"}}},
    {"Meteor Lake 0xA06C0", Make<ArrowLakeCPU>, 0x000A06C3, {{2, L"Intel Meteor Lake"}}},
    {"Arrow Lake stepping 12", Make<ArrowLakeCPU>, 0x000C066C, {{6, L""}}},
};

TEST_F(IntelInfoTextTest, EachClassTextsBySignatureAndStepping) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        // Set before the model is built, so the constructor and the later calls see the same
        // signature.
        SetEax(c.eax);
        Install(c.build);
        for (const auto& [item, expected] : c.items) {
            EXPECT_EQ(Info(item), expected) << "item " << item;
        }
        // Only items 1 and 7 read a register.
        EXPECT_TRUE(machine.Accesses().empty());
    }
}

TEST_F(IntelInfoTextTest, CacheTextsPrintTheCoreCountAsSignedDecimal) {
    // One core and two threads: the texts must show the core count, also when it is 1. The model
    // takes the count when it is built, so this has to come before Install.
    machine.SetMsr(0x35, (1u << 16) | 2u, 0);
    SetEax(0x000806C1);
    Install(Make<SkyLakeCPU>);
    EXPECT_EQ(Info(9), L"1 x 48 KBytes");
    EXPECT_EQ(Info(11), L"1 x 1280 KBytes");

    // The largest count that the 16-bit field can hold. It must print as 65535, not as a negative
    // 16-bit number.
    machine.SetMsr(0x35, 0xFFFF0000u, 0);
    SetEax(0x00050654);
    Install(Make<SkyLakeCPU_X>);
    EXPECT_EQ(Info(11), L"65535 x 1024 KBytes");

    // A count that does not fit a signed number prints as one.
    CPU& haswell = Install(Make<HaswellCPU>);
    // The register field cannot reach this value, so it goes straight into the model's copy. All
    // 32 bits set, read as a signed number, is -1.
    haswell.m_coreCountCopy = 0xFFFFFFFF;
    EXPECT_EQ(Info(9), L"-1 x 32 KBytes");
}

TEST_F(IntelInfoTextTest, RaptorLakeRefreshFollowsTheFlagOnlyOnRaptorLakeSignatures) {
    struct {
        u32 eax;
        // A flag, not a count: the row with 2 gives the same refresh text as those with 1. The
        // 0x000B06E0 row shows that sharing the digits 0xB06 with Raptor Lake is not enough for it
        // to apply.
        u8 refresh;
        const wchar_t* expected;
    } const cases[] = {
        {0x000B06A2, 1, L"Intel Raptor Lake Refresh"},
        {0x000B06A2, 0, L"Intel Raptor Lake"},
        {0x000B0671, 2, L"Intel Raptor Lake Refresh"},
        {0x000B06F1, 1, L"Intel Raptor Lake Refresh"},
        {0x00090672, 1, L"Intel Alder Lake"},
        {0x000B06E0, 1, L"Intel Alder Lake"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eax);
        SetEax(c.eax);
        // The cast is valid because Make<AlderLakeCPU> has just built this object. The flag is set
        // after that, so nothing the constructor does can overwrite it.
        auto& model = static_cast<AlderLakeCPU&>(Install(Make<AlderLakeCPU>));
        model.m_isRefresh = c.refresh;
        EXPECT_EQ(Info(2), c.expected);
        // The other texts do not change with it.
        EXPECT_EQ(Info(4), L"LGA1700");
        EXPECT_EQ(Info(8), kTsx);
    }
}

TEST_F(IntelInfoTextTest, FactoryBuiltRefreshPartThroughTheExport) {
    // SetUp has already started the library on another machine. It has to be released first so
    // that the next initialisation picks a model from the bridge id, firmware reply and signature
    // set below.
    CPURelease();
    machine.SetPci(0, 0, 0, 0, 0xA7038086);
    machine.SetFirmwareReply(0x80000301, 0x80000300, 1);
    SetEax(0x000B0671);
    ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
    // No builder names the class here, so the type of the model is itself a result to check before
    // its texts mean anything.
    ASSERT_NE(dynamic_cast<AlderLakeCPU*>(CurrentModel()), nullptr);
    EXPECT_EQ(Info(2), L"Intel Raptor Lake Refresh");
}

TEST_F(IntelInfoTextTest, FactoryBuiltSandyAndIvyBridgeEThroughTheExport) {
    // Sandy Bridge-E and -EP report model 0x2D (signature 0x206D0); the
    // factory's table gives them the server class, whose texts name them.
    const struct {
        u32 eax;
        const wchar_t* codeName;
    } cases[] = {
        {0x000206D7, L"Intel Sandy Bridge-E"},
        {0x000206D6, L"Intel Sandy Bridge-E"},
        {0x000206E6, L"Intel Sandy Bridge-E"},
        {0x000306E4, L"Intel Ivy Bridge-E"},
    };
    // The steppings 7, 6, 6 and 4 all give C0, and the three signatures give two code names. The
    // release at the top of each pass is needed because the library is still running from SetUp or
    // from the previous row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eax);
        CPURelease();
        machine.SetPci(0, 0, 0, 0, 0x01008086);
        SetEax(c.eax);
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        ASSERT_NE(dynamic_cast<SandyBridgeCPU_EP*>(CurrentModel()), nullptr);
        EXPECT_EQ(Info(2), c.codeName);
        EXPECT_EQ(Info(4), L"LGA2011");
        EXPECT_EQ(Info(5), L"32 nm");
        EXPECT_EQ(Info(6), L"C0");
    }
}

TEST_F(IntelInfoTextTest, MeteorLakeDataCachePrintsThePerformanceThenTheEfficiencyCores) {
    SetEax(0x000A06A4);
    CPU& model = Install(Make<ArrowLakeCPU>);
    // 6 and 8 differ from each other and from their sum 14, so each text shows which member it
    // came from: item 9 uses the two counts, items 10 and 11 the copy of the core count. The
    // second "32KBytes" in item 9 has no blank, as the export prints it.
    model.m_performanceCores = 6;
    model.m_atomCores = 8;
    model.m_coreCountCopy = 14;
    EXPECT_EQ(Info(9), L"6 x 48 KBytes + 8 x 32KBytes");
    EXPECT_EQ(Info(10), L"14 x 64 KBytes");
    EXPECT_EQ(Info(11), L"14 x 2 MBytes");
    // Arrow Lake prints the core count, whatever was counted.
    SetEax(0x000C0662);
    EXPECT_EQ(Info(9), L"14 x 32 KBytes");
    EXPECT_EQ(Info(11), L"14 x 256 KBytes");
}

// --- L3 text ---

struct L3Case {
    const char* name;
    // The class and the instance are still registered in such a row, so an empty text can only
    // come from the failing locator.
    bool noLocator;          // WMI cannot be reached
    std::wstring deviceId;   // of the one cache instance
    // In KBytes, as WMI gives it: 8192 / 1024 is 8, and 12800 / 1024 is 12.5, which prints as 12
    // in both forms.
    platform::Variant size;  // its MaxCacheSize
    // This form always shows a number. A text without one, such as "Unknown!" or an empty text,
    // becomes "0 MBytes".
    std::wstring numberForm; // SandyBridgeCPU, SandyBridgeCPU_EP, IvyBridgeCPU
    std::wstring copyForm;   // the six others
};

std::vector<L3Case> L3Cases() {
    return {
        {"8 MBytes", false, L"Cache Memory 2", fake::I4Variant(8192), L"8 MBytes", L"8 MBytes"},
        {"a size that divides unevenly", false, L"Cache Memory 2", fake::I4Variant(12800),
         L"12 MBytes", L"12 MBytes"},
        {"no size: Unknown!", false, L"Cache Memory 3", fake::NullVariant(), L"0 MBytes",
         L"Unknown!"},
        {"a device id without 2 or 3: empty", false, L"Cache Memory 1", fake::I4Variant(8192),
         L"0 MBytes", L""},
        {"WMI unreachable: empty", true, L"Cache Memory 2", fake::I4Variant(8192), L"0 MBytes",
         L""},
    };
}

TEST_F(IntelInfoTextTest, L3TextInNumberFormAndCopyForm) {
    for (const L3Case& c : L3Cases()) {
        SCOPED_TRACE(c.name);
        {
            // A machine of its own for each WMI answer.
            fake::FakeOs local;
            // COM initialisation belongs to the fake OS object, so each new one needs it before
            // WMI can be used.
            local.CoInitialize();
            local.WmiFail().locator = c.noLocator;
            local.AddWmiClass(kCimv2, kCacheClass);
            fake::WmiInstance instance;
            instance.properties[L"DeviceID"] = fake::BstrVariant(c.deviceId);
            instance.properties[L"MaxCacheSize"] = c.size;
            local.AddWmiInstance(kCimv2, kCacheClass, std::move(instance));
            for (const ModelKind& kind : kAllModels) {
                SCOPED_TRACE(kind.name);
                // A new model for each class has no L3 text cached yet, so item 12 has to ask this
                // machine's WMI.
                Install(kind.build);
                EXPECT_EQ(Info(12), kind.l3NumberForm ? c.numberForm : c.copyForm);
                EXPECT_TRUE(machine.Accesses().empty());
            }
        }
        // The inner block has ended and its fake OS no longer exists, so the library must be
        // pointed back at the fixture's before anything else uses it.
        platform::SetOs(&os);
    }
}

TEST_F(IntelInfoTextTest, NumberFormReadsTheLeadingNumberOfTheText) {
    // Leading blanks, one sign, a fraction and an exponent are all read as part of the number, and
    // the result is rounded: 7.6 to 8 and 0.4 to 0. Two signs or a letter in front mean no number
    // at all, which gives 0 and not an error.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"7.6 MBytes", L"8 MBytes"},    {L"  36 MBytes", L"36 MBytes"},
        {L"0.4", L"0 MBytes"},           {L"MBytes 8", L"0 MBytes"},
        {L"1e3 MBytes", L"1000 MBytes"}, {L"+12 MBytes", L"12 MBytes"},
        {L"+-12 MBytes", L"0 MBytes"},   {L"-+12", L"0 MBytes"},
    };
    for (const auto& [l3, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(l3));
        CPU& model = Install(Make<IvyBridgeCPU>);
        // A cached text: WMI is not asked again.
        model.m_cacheDeviceId = L"Cache Memory 2";
        model.m_l3CacheText = l3;
        EXPECT_EQ(Info(12), expected);
        // The same text through a class with the copy form comes back unchanged, even where the
        // number form finds no number in it.
        CPU& copy = Install(Make<HaswellCPU_EP>);
        copy.m_cacheDeviceId = L"Cache Memory 2";
        copy.m_l3CacheText = l3;
        EXPECT_EQ(Info(12), l3);
    }
}

// --- The constructors' brand member ---

TEST_F(IntelInfoTextTest, ConstructorsKeepItem1InTheMemberOfTheirClass) {
    os.SetBrandString(" Intel(R) Engineering Sample ");
    machine.SetMsr(0xCE, SAMPLE_LOW, 0);
    const std::wstring brand = L"Intel(R) Engineering Sample (ES)";
    for (const ModelKind& kind : kAllModels) {
        SCOPED_TRACE(kind.name);
        // This model is never installed, so the test owns it and it is destroyed at the end of
        // each pass.
        std::unique_ptr<CPU> model(kind.build(machine.Table()));
        if (kind.ownBrand == nullptr) {
            EXPECT_EQ(model->CPU::m_brandName, brand);
        } else {
            EXPECT_EQ(*kind.ownBrand(*model), brand);
            // A class with its own member hides the one in CPU and leaves that one empty, so code
            // that reads the brand through a plain CPU reference finds nothing for these classes.
            EXPECT_EQ(model->CPU::m_brandName, L"");
        }
    }
}

// --- Locale ---

TEST_F(IntelInfoTextTest, TheSameTextsUnderADecimalCommaLocale) {
    os.SetBrandString("  Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz  ");
    machine.SetMsr(0xCE, SAMPLE_LOW, 0);
    SetEax(0x000906EA);
    // The reference run must come before the locale object below exists.
    const std::vector<std::wstring> plain = AllTexts();
    EXPECT_EQ(plain[12], L"8 MBytes"); // SandyBridgeCPU, number form

    // The locale lasts as long as this object, so it has to stay in scope until the second run has
    // finished.
    const DecimalCommaLocale comma;
    if (!comma.Active()) {
        GTEST_SKIP() << "no decimal-comma locale on this system";
    }
    EXPECT_EQ(AllTexts(), plain);
}

} // namespace
