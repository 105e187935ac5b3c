// GetCPUInfo of the six AMD models: code names by signature, sockets,
// process nodes, revisions, brand texts with the sample mark, and the cache
// texts with their L2 rule and L3 table.
#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <string>

#include "amd/AM3PlusCPU.h"
#include "amd/AM4APU.h"
#include "amd/AM5APU.h"
#include "amd/FM2APU.h"
#include "amd/SP3r2.h"
#include "amd/SP3r3.h"
#include "support/DecimalCommaLocale.h"
#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

using Builder = std::unique_ptr<CPU> (*)(const HwAccessTable*);

// One function type for all models, so that tests can loop over classes and keep them in tables.
template <typename Model> std::unique_ptr<CPU> Build(const HwAccessTable* table) {
    return std::make_unique<Model>(table);
}

// What a processor answers through CPUID.
struct Cpu {
    // The signature that picks code name, node and cache rules: stepping in bits 3:0, model in
    // 7:4, family in 11:8, extended model in 19:16 and extended family from bit 20 up.
    u32 eax1 = 0;
    u32 cores = 4;
    u32 threadsPerCore = 1;
    u32 l2Kb = 512;  // CPUID 0x80000006 ECX bits 31:16
    // One unit is 512 KBytes, so 64 units are 32 MBytes.
    u32 l3Units = 0; // CPUID 0x80000006 EDX bits 31:18
    std::string brand = "AMD Test Processor";
};

class AmdInfoTextTest : public LibraryFixture {
protected:
    // The exports' tests leave no library state behind.

    void Script(const Cpu& c) {
        // EDX is fixed and comes back as the first half of item 0.
        os.SetCpuid(1, 0, {c.eax1, 0, 0, 0x178BFBFF});
        // ECX carries the number of threads less one: 8 cores with 2 threads each give 15. The
        // model has to divide by the threads per core, from the next leaf, to get back to 8.
        os.SetCpuid(0x80000008, 0, {0, 0, c.cores * c.threadsPerCore - 1, 0});
        os.SetCpuid(0x8000001E, 0, {0, (c.threadsPerCore - 1) << 8, 0, 0});
        // The low bits 0x40 and 0x1234 lie outside both size fields; a model that failed to shift
        // them away would report odd sizes.
        os.SetCpuid(0x80000006, 0, {0, 0, (c.l2Kb << 16) | 0x40, (c.l3Units << 18) | 0x1234});
        os.SetBrandString(c.brand);
    }

    // A model built on the scripted processor; it never releases the table.
    std::unique_ptr<CPU> Model(Builder build, const Cpu& c) {
        // The processor is scripted before the model is built, so the constructor already sees
        // these answers.
        Script(c);
        std::unique_ptr<CPU> cpu = build(machine.Table());
        cpu->m_hwTable = nullptr;
        return cpu;
    }

    std::wstring Text(Builder build, const Cpu& c, int item) {
        // The model lives only until the end of this statement, so the text is handed back by
        // value.
        return Model(build, c)->GetCPUInfo(item);
    }
};

const Builder kAllSix[] = {Build<AM3PlusCPU>, Build<FM2APU>, Build<AM4APU>,
                           Build<AM5APU>,     Build<SP3r2>,  Build<SP3r3>};

TEST_F(AmdInfoTextTest, Am4CodeNameAndProcessNodeBySignature) {
    const struct {
        // Family and model are each put together from two fields. 0x00870F10 is family 0xF + 0x8 =
        // 17h and model (7 << 4) | 1 = 71h, which is Matisse. Code name and node are looked up
        // separately: 0x00860F81, model 68h, has no code name but still gets 7 nm, and signatures
        // that match nothing get "Unknow" and 14 nm.
        u32 eax1;
        const wchar_t* codeName;
        const wchar_t* node;
    } rows[] = {
        {0x00660F51, L"Bristol Ridge", L"28 nm"},
        {0x00800F82, L"Pinnacle Ridge", L"12 nm"},
        {0x00800F11, L"Summit Ridge", L"14 nm"},
        {0x00800F00, L"Summit Ridge", L"14 nm"},
        {0x00810F81, L"Picasso", L"12 nm"},
        {0x00810F10, L"Raven Ridge", L"14 nm"},
        {0x00860F01, L"Renoir", L"7 nm"},
        {0x00860F81, L"Unknow", L"7 nm"}, // the code name needs model 60h exactly
        {0x00870F10, L"Matisse", L"7 nm"},
        {0x00A20F10, L"Vermeer", L"7 nm"},
        {0x00A20F82, L"Vermeer", L"7 nm"},
        {0x00A50F00, L"Cezanne", L"14 nm"},
        {0x00A60F12, L"Unknow", L"14 nm"},
        {0x00000000, L"Unknow", L"14 nm"},
        // Stepping and the high extended-family nibble do not count.
        {0x0F860F0F, L"Renoir", L"7 nm"},
        {0x00670F50, L"Unknow", L"14 nm"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.eax1);
        std::unique_ptr<CPU> cpu = Model(Build<AM4APU>, {.eax1 = r.eax1});
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::CodeName), r.codeName);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::ProcessNode), r.node);
    }
}

TEST_F(AmdInfoTextTest, Am5CodeNameBySignature) {
    const struct {
        // 0x00B40F40 is family 0xF + 0xB = 1Ah, model 44h. Family and extended model both count:
        // 0x00B50F00 shares the family with Granite and 0x00A10F11 shares it with Raphael, yet
        // both are "Unknow".
        u32 eax1;
        const wchar_t* codeName;
    } rows[] = {
        {0x00B40F40, L"Granite"}, {0x00A60F12, L"Raphael"}, {0x00A70F41, L"Phoenix"},
        {0x00A10F11, L"Unknow"},  {0x00A70FF0, L"Phoenix"}, {0x00B50F00, L"Unknow"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.eax1);
        std::unique_ptr<CPU> cpu = Model(Build<AM5APU>, {.eax1 = r.eax1});
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::CodeName), r.codeName);
        // The node does not depend on the signature here, so the unknown ones get it too.
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::ProcessNode), L"5 nm");
    }
}

TEST_F(AmdInfoTextTest, FixedTextsOfTheZenClasses) {
    const struct {
        // SP3r2 has two rows because its signature changes the node but not the code name.
        // Revision is "A1" for AM4 and AM5 and empty for the two SP3 classes.
        Builder build;
        u32 eax1;
        const wchar_t* codeName;
        const wchar_t* socket;
        const wchar_t* node;
        const wchar_t* revision;
        const wchar_t* sets;
    } rows[] = {
        {Build<AM4APU>, 0x00870F10, L"Matisse", L"Socket AM4 (1331)", L"7 nm", L"A1",
         L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2),XOP,FMA(3,4)"},
        {Build<AM5APU>, 0x00A60F12, L"Raphael", L"Socket AM5 (1718)", L"5 nm", L"A1",
         L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2,512F),FMA3,SHA"},
        {Build<SP3r2>, 0x00800F82, L"Threadripper", L"Socket SP3r2 (4094)", L"12 nm", L"",
         L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2),FMA3,SHA"},
        {Build<SP3r2>, 0x00800F11, L"Threadripper", L"Socket SP3r2 (4094)", L"14 nm", L"",
         L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2),FMA3,SHA"},
        {Build<SP3r3>, 0x00830F10, L"Castle Peak", L"Socket SP3r3 (4094)", L"7 nm", L"",
         L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2),FMA3,SHA"},
    };
    for (const auto& r : rows) {
        std::unique_ptr<CPU> cpu = Model(r.build, {.eax1 = r.eax1});
        const CPU& model = *cpu;
        // Through a reference to a polymorphic class typeid gives the class of the object itself,
        // so a failure names the model at fault.
        SCOPED_TRACE(typeid(model).name());
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::CodeName), r.codeName);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::Socket), r.socket);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::ProcessNode), r.node);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::Revision), r.revision);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::InstructionSets), r.sets);
    }
}

TEST_F(AmdInfoTextTest, ItemsOutsideTheRangeAndItemThreeAreEmpty) {
    for (Builder build : kAllSix) {
        std::unique_ptr<CPU> cpu = Model(build, {.eax1 = 0x00600F20, .brand = "AMD Sample"});
        const CPU& model = *cpu;
        SCOPED_TRACE(typeid(model).name());
        // Item 3 lies inside the range 0 to 12 but has no text; 13 is the first item past it. The
        // last value is the smallest int, written as a difference because 2147483648 does not fit
        // an int.
        for (int item : {13, -1, 3, 1000, -2147483647 - 1}) {
            EXPECT_EQ(cpu->GetCPUInfo(item), L"") << item;
        }
    }
}

TEST_F(AmdInfoTextTest, ItemZeroIsLeafOneEdxThenEax) {
    for (Builder build : kAllSix) {
        std::unique_ptr<CPU> cpu = Model(build, {.eax1 = 0x00A20F10});
        // Two groups of eight upper-case hexadecimal digits without a separator. The zeros in
        // front of A20F10 have to stay, or the halves could not be told apart.
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::CpuidLeaf1), L"178BFBFF00A20F10");
    }
}

TEST_F(AmdInfoTextTest, BrandTextIsTrimmedAndMarksSamplesExceptOnAm3) {
    // A brand of 48 characters fills all the bytes that the three CPUID brand leaves return, so no
    // null character marks its end.
    const std::string full48(48, 'X');
    const struct {
        std::string brand;
        // The mark needs "Sample" with a capital S, and it goes on after trimming: the tabs and
        // blanks around the second brand are gone before " (ES)" is added. An empty or blank brand
        // stays empty.
        const wchar_t* text;        // the five classes that mark samples
        const wchar_t* am3PlusText; // AM3PlusCPU
    } rows[] = {
        {"  AMD Ryzen 7 5800X 8-Core Processor    ", L"AMD Ryzen 7 5800X 8-Core Processor",
         L"AMD Ryzen 7 5800X 8-Core Processor"},
        {"\tAMD Eng Sample: 100-000000059-52_35/29_Y \t", //
         L"AMD Eng Sample: 100-000000059-52_35/29_Y (ES)",
         L"AMD Eng Sample: 100-000000059-52_35/29_Y"},
        {"AMD engineering sample", L"AMD engineering sample", L"AMD engineering sample"},
        {"Sample", L"Sample (ES)", L"Sample"},
        {full48, L"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
         L"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
        {"", L"", L""},
        {"      ", L"", L""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.brand);
        for (Builder build : kAllSix) {
            std::unique_ptr<CPU> cpu = Model(build, {.eax1 = 0x00600F20, .brand = r.brand});
            const CPU& model = *cpu;
            SCOPED_TRACE(typeid(model).name());
            // AM3PlusCPU trims like the others but never adds the mark, hence its own column.
            const bool am3 = dynamic_cast<const AM3PlusCPU*>(&model) != nullptr;
            const std::wstring expected = am3 ? r.am3PlusText : r.text;
            EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::BrandString), expected);
            EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::BrandStringCopy), expected);
            // The stored name is the finished text, mark included, so whatever reads the member
            // sees the same as the two items.
            EXPECT_EQ(cpu->m_brandName, expected);
        }
    }
}

TEST_F(AmdInfoTextTest, SampleRevision) {
    const Builder builders[] = {Build<FM2APU>, Build<AM4APU>, Build<AM5APU>};
    for (Builder build : builders) {
        // The signature is 0 in both lines, so the revision follows from the brand alone, and
        // "Sample" is matched with its capital S here too.
        EXPECT_EQ(Text(build, {.brand = "AMD Ryzen 5 Sample"}, CPUInfoItem::Revision), L"KV-A1");
        EXPECT_EQ(Text(build, {.brand = "AMD Ryzen 5 sample"}, CPUInfoItem::Revision), L"A1");
    }
}

TEST_F(AmdInfoTextTest, Am4CacheTexts) {
    // The data cache is always counted per core, the other two by rule. Vermeer counts threads, so
    // 8 cores with 2 threads give 16 for L1 instruction and L2. Bristol Ridge counts pairs of
    // cores, so 4 cores give 2. The remaining rows count cores, even where each core has 2
    // threads.
    const struct {
        const char* name;
        Cpu cpu;
        const wchar_t* l1d;
        const wchar_t* l1i;
        const wchar_t* l2;
        // Some signatures do not use the reported L3 size. Vermeer has a fixed text. Renoir goes
        // by the cores, 1 x 4 MBytes for four and 2 x 4 MBytes for six or eight, even when 0 units
        // are reported. Bristol Ridge reports 16 units and still has no text. The others look the
        // units up: Matisse's 64 give 2 x 16 MBytes.
        const wchar_t* l3;
    } rows[] = {
        {"Vermeer counts threads, L3 fixed",
         {.eax1 = 0x00A20F10, .cores = 8, .threadsPerCore = 2, .l2Kb = 512, .l3Units = 64},
         L"8 x 32 KBytes",
         L"16 x 32 KBytes",
         L"16 x 512 KBytes",
         L"2 x 32 MBytes"},
        {"Bristol Ridge halves, no L3",
         {.eax1 = 0x00660F51, .cores = 4, .l2Kb = 1024, .l3Units = 16},
         L"4 x 32 KBytes",
         L"2 x 96 KBytes",
         L"2 x 1024 KBytes",
         L""},
        {"Renoir with 8 cores",
         {.eax1 = 0x00860F01, .cores = 8, .threadsPerCore = 2, .l3Units = 32},
         L"8 x 32 KBytes",
         L"8 x 32 KBytes",
         L"8 x 512 KBytes",
         L"2 x 4 MBytes"},
        {"Renoir with 6 cores",
         {.eax1 = 0x00860F01, .cores = 6, .l3Units = 0},
         L"6 x 32 KBytes",
         L"6 x 32 KBytes",
         L"6 x 512 KBytes",
         L"2 x 4 MBytes"},
        {"Renoir group with 4 cores",
         {.eax1 = 0x00860F81, .cores = 4, .l3Units = 32},
         L"4 x 32 KBytes",
         L"4 x 32 KBytes",
         L"4 x 512 KBytes",
         L"1 x 4 MBytes"},
        {"Matisse",
         {.eax1 = 0x00870F10, .cores = 8, .threadsPerCore = 2, .l3Units = 64},
         L"8 x 32 KBytes",
         L"8 x 32 KBytes",
         L"8 x 512 KBytes",
         L"2 x 16 MBytes"},
        {"Raven Ridge short column",
         {.eax1 = 0x00810F10, .cores = 4, .l3Units = 8},
         L"4 x 32 KBytes",
         L"4 x 64 KBytes",
         L"4 x 512 KBytes",
         L"1 x 4 MBytes"},
        {"Picasso short column, 16 units",
         {.eax1 = 0x00810F81, .cores = 4, .l3Units = 16},
         L"4 x 32 KBytes",
         L"4 x 64 KBytes",
         L"4 x 512 KBytes",
         L""},
        {"Summit Ridge",
         {.eax1 = 0x00800F11, .cores = 8, .threadsPerCore = 2, .l3Units = 32},
         L"8 x 32 KBytes",
         L"8 x 64 KBytes",
         L"8 x 512 KBytes",
         L"2 x 8 MBytes"},
        {"Cezanne",
         {.eax1 = 0x00A50F00, .cores = 8, .l2Kb = 2048, .l3Units = 32},
         L"8 x 32 KBytes",
         L"8 x 64 KBytes",
         L"8 x 2048 KBytes",
         L"2 x 8 MBytes"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<CPU> cpu = Model(Build<AM4APU>, r.cpu);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L1DataCache), r.l1d);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L1InstructionCache), r.l1i);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L2Cache), r.l2);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L3Cache), r.l3);
    }
}

TEST_F(AmdInfoTextTest, L3TableColumns) {
    // Columns: the short one (AM4, family 17h models 10h-1Fh), AM4/AM5, SP3r2, SP3r3.
    const struct {
        // Units up to 32 without an entry of their own print as a count of 512 KBytes, so 7 gives
        // 7 x 512 KBytes, while 8, 16 and 32 become MBytes. Above 32 only listed sizes have a
        // text, so 33 and 96 are empty. 64 units are 32 MBytes for everyone, but split as 2 x 16
        // on the desktop and 4 x 8 on SP3. The short column ends at 8, and 0x3FFF is the largest
        // value the 14-bit field can hold.
        u32 units;
        const wchar_t* shortColumn;
        const wchar_t* desktop;
        const wchar_t* sp3r2;
        const wchar_t* sp3r3;
    } rows[] = {
        {0, L"", L"", L"", L""},
        {1, L"512 KBytes", L"512 KBytes", L"512 KBytes", L"512 KBytes"},
        {2, L"2 x 512 KBytes", L"2 x 512 KBytes", L"2 x 512 KBytes", L"2 x 512 KBytes"},
        {4, L"4 x 512 KBytes", L"4 x 512 KBytes", L"4 x 512 KBytes", L"4 x 512 KBytes"},
        {7, L"7 x 512 KBytes", L"7 x 512 KBytes", L"7 x 512 KBytes", L"7 x 512 KBytes"},
        {8, L"1 x 4 MBytes", L"1 x 4 MBytes", L"1 x 4 MBytes", L"1 x 4 MBytes"},
        {9, L"", L"9 x 512 KBytes", L"9 x 512 KBytes", L"9 x 512 KBytes"},
        {12, L"", L"12 x 512 KBytes", L"12 x 512 KBytes", L"12 x 512 KBytes"},
        {16, L"", L"1 x 8 MBytes", L"1 x 8 MBytes", L"1 x 8 MBytes"},
        {17, L"", L"17 x 512 KBytes", L"17 x 512 KBytes", L"17 x 512 KBytes"},
        {31, L"", L"31 x 512 KBytes", L"31 x 512 KBytes", L"31 x 512 KBytes"},
        {32, L"", L"2 x 8 MBytes", L"2 x 8 MBytes", L"2 x 8 MBytes"},
        {33, L"", L"", L"", L""},
        {64, L"", L"2 x 16 MBytes", L"4 x 8 MBytes", L"4 x 8 MBytes"},
        {96, L"", L"", L"", L""},
        {128, L"", L"4 x 16 MBytes", L"8 x 8 MBytes", L"8 x 8 MBytes"},
        {256, L"", L"", L"", L"16 x 8 MBytes"},
        {512, L"", L"", L"", L""},
        {0x3FFF, L"", L"", L"", L""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.units);
        // Item 12 is the L3 text. The two AM4 lines differ only in the signature, model 11h
        // against 71h, and that alone switches between the short and the desktop column.
        EXPECT_EQ(Text(Build<AM4APU>, {.eax1 = 0x00810F10, .l3Units = r.units}, 12), r.shortColumn);
        EXPECT_EQ(Text(Build<AM4APU>, {.eax1 = 0x00870F10, .l3Units = r.units}, 12), r.desktop);
        EXPECT_EQ(Text(Build<AM5APU>, {.eax1 = 0x00A60F12, .l3Units = r.units}, 12), r.desktop);
        EXPECT_EQ(Text(Build<SP3r2>, {.eax1 = 0x00800F82, .l3Units = r.units}, 12), r.sp3r2);
        EXPECT_EQ(Text(Build<SP3r3>, {.eax1 = 0x00830F10, .l3Units = r.units}, 12), r.sp3r3);
    }
}

TEST_F(AmdInfoTextTest, L2RuleAndServerCaches) {
    const struct {
        // Only 1024 and 2048 are taken over as reported; each of the other sizes here, zero and
        // 0xFFFF included, prints as 512. The count is the 16 cores, not the 32 threads.
        u32 l2Kb;
        const wchar_t* l2;
    } rows[] = {
        {256, L"16 x 512 KBytes"},    {512, L"16 x 512 KBytes"}, {1024, L"16 x 1024 KBytes"},
        {2048, L"16 x 2048 KBytes"},  {0, L"16 x 512 KBytes"},   {4096, L"16 x 512 KBytes"},
        {0xFFFF, L"16 x 512 KBytes"},
    };
    const Builder builders[] = {Build<AM5APU>, Build<SP3r2>, Build<SP3r3>};
    for (Builder build : builders) {
        for (const auto& r : rows) {
            std::unique_ptr<CPU> cpu = Model(
                build, {.eax1 = 0x00A60F12, .cores = 16, .threadsPerCore = 2, .l2Kb = r.l2Kb});
            const CPU& model = *cpu;
            SCOPED_TRACE(testing::Message() << typeid(model).name() << " " << r.l2Kb);
            EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L2Cache), r.l2);
            EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L1DataCache), L"16 x 32 KBytes");
            // AM5 has 32 KBytes of L1 instruction cache per core where both SP3 classes have 64.
            const bool am5 = dynamic_cast<const AM5APU*>(&model) != nullptr;
            EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L1InstructionCache),
                      am5 ? L"16 x 32 KBytes" : L"16 x 64 KBytes");
        }
    }
}

// ---- AM3PlusCPU and FM2APU ----

constexpr u32 kFamily15h = 0x00600F20; // family 15h model 02h stepping 0
constexpr u32 kFamily10h = 0x00100F43; // family 10h model 04h stepping 3

TEST_F(AmdInfoTextTest, Am3PlusCodeNameFromTheBrand) {
    // The two families use different rules. In family 15h a brand without "FX" becomes plain "FX";
    // with "FX" and a "(tm)", the name ends before the first "(tm)", so "(tm)FX" leaves nothing.
    // In family 10h every "(tm)" and the word "Processor" are taken out and the rest is kept,
    // including the blank that stood before "Processor", which is why these texts end in one.
    const struct {
        u32 eax1;
        std::string brand;
        const wchar_t* codeName;
    } rows[] = {
        {kFamily15h, "AMD FX(tm)-8350 Eight-Core Processor", L"AMD FX"},
        {kFamily15h, "AMD Opteron(tm) Processor 3280", L"FX"},
        {kFamily15h, "AMD FX-8350 Eight-Core Processor", L"AMD"},
        {kFamily15h, "FX", L"FX"},
        {kFamily15h, "AMD FX(tm)(tm) x(tm)", L"AMD FX"},
        {kFamily15h, "(tm)FX", L""},
        {kFamily10h, "AMD Phenom(tm) II X6 1090T Processor", L"AMD Phenom II X6 1090T "},
        {kFamily10h, "AMD Athlon(tm) II X4 640 Processor(tm)", L"AMD Athlon II X4 640 "},
        {kFamily10h, "", L""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.brand);
        EXPECT_EQ(Text(Build<AM3PlusCPU>, {.eax1 = r.eax1, .brand = r.brand}, 2), r.codeName);
    }
}

TEST_F(AmdInfoTextTest, Am3PlusRevisionByModelAndStepping) {
    // The model picks the letters and the stepping is added as one hexadecimal digit: 0x00100F43
    // is model 4, stepping 3, so "RB-C3", and 0x00100F0A gives "AA". Family 15h has texts for
    // models 0 to 2 in these rows. The extended model counts, so 0x00110F20 is model 12h and not
    // model 2, and gets no text.
    const struct {
        u32 eax1;
        const wchar_t* revision;
    } rows[] = {
        {0x00600F20, L"OR-C0"}, {0x00600F12, L"OR-B2"}, {0x00600F01, L"OR-A1"},
        {0x00600F3F, L""},      {0x00610F01, L""},      {0x00100F43, L"RB-C3"},
        {0x00100F52, L"BL-C2"}, {0x00100F63, L"DA-C3"}, {0x00100F80, L"D0"},
        {0x00100F91, L"D1"},    {0x00100FA0, L"E0"},    {0x00100F23, L"B3"},
        {0x00100F0A, L"AA"},    {0x00100F10, L""},      {0x00100F70, L""},
        {0x00100F30, L""},      {0x00100FB0, L""},      {0x00110F20, L""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.eax1);
        EXPECT_EQ(Text(Build<AM3PlusCPU>, {.eax1 = r.eax1}, CPUInfoItem::Revision), r.revision);
    }
}

TEST_F(AmdInfoTextTest, Am3PlusTextsByFamily) {
    // In family 15h two cores share one instruction cache and one L2, so 8 cores give a count of 4
    // for both, and the reported 2048 KBytes are used.
    std::unique_ptr<CPU> fx =
        Model(Build<AM3PlusCPU>, {.eax1 = kFamily15h, .cores = 8, .l2Kb = 2048});
    EXPECT_EQ(fx->GetCPUInfo(CPUInfoItem::Socket), L"Socket AM3+ (942)");
    EXPECT_EQ(fx->GetCPUInfo(CPUInfoItem::ProcessNode), L"32 nm");
    EXPECT_EQ(fx->GetCPUInfo(CPUInfoItem::InstructionSets),
              L"MMX(+),SSE(1,2,3,3S,4.1,4.2,,4A),x86-64, AMD-V, AES, AVX, XOP");
    EXPECT_EQ(fx->GetCPUInfo(CPUInfoItem::L1DataCache), L"8 x 16 KBytes");
    EXPECT_EQ(fx->GetCPUInfo(CPUInfoItem::L1InstructionCache), L"4 x 64 KBytes");
    EXPECT_EQ(fx->GetCPUInfo(CPUInfoItem::L2Cache), L"4 x 2048 KBytes");

    // In family 10h each core has its own caches, and the L2 is printed as 512 KBytes although the
    // processor reports the same 2048 as above.
    std::unique_ptr<CPU> phenom =
        Model(Build<AM3PlusCPU>, {.eax1 = kFamily10h, .cores = 4, .l2Kb = 2048});
    EXPECT_EQ(phenom->GetCPUInfo(CPUInfoItem::Socket), L"Socket AM3 (938)");
    EXPECT_EQ(phenom->GetCPUInfo(CPUInfoItem::ProcessNode), L"45 nm");
    EXPECT_EQ(phenom->GetCPUInfo(CPUInfoItem::InstructionSets),
              L"MMX(+),3DNow!(+), SSE(1,2,3,4A),x86-64, AMD-V");
    EXPECT_EQ(phenom->GetCPUInfo(CPUInfoItem::L1DataCache), L"4 x 64 KBytes");
    EXPECT_EQ(phenom->GetCPUInfo(CPUInfoItem::L1InstructionCache), L"4 x 64 KBytes");
    EXPECT_EQ(phenom->GetCPUInfo(CPUInfoItem::L2Cache), L"4 x 512 KBytes");
}

TEST_F(AmdInfoTextTest, Fm2CodeNameFromTheBrand) {
    // The name is the brand up to "APU" or "Radeon", without the blank before it; the second row
    // has both words and ends at the earlier one. A brand with neither becomes "AMD K15", and one
    // that starts with such a word leaves an empty name.
    const struct {
        std::string brand;
        const wchar_t* codeName;
    } rows[] = {
        {"AMD A10-7850K Radeon R7, 12 Compute Cores 4C+8G", L"AMD A10-7850K"},
        {"AMD A10-5800K APU with Radeon(tm) HD Graphics", L"AMD A10-5800K"},
        {"AMD Athlon(tm) X4 760K Quad Core Processor", L"AMD K15"},
        {"APU only", L""},
        {"Radeon", L""},
        {"AMD A8-6600K APU", L"AMD A8-6600K"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.brand);
        EXPECT_EQ(Text(Build<FM2APU>, {.eax1 = 0x00610F01, .brand = r.brand}, 2), r.codeName);
    }
}

TEST_F(AmdInfoTextTest, Fm2TextsBySocketAndFamily) {
    const struct {
        // Socket FM2+ needs model 30h or 38h exactly: 0x00630F10 is model 31h and gets the FM2
        // texts, with 32 nm and 64 KBytes. Its 3 cores also show that the shared caches are
        // counted as 3 / 2 = 1. The last row is family 10h, where every core has its own caches
        // and the reported 2048 KBytes print as 512.
        u32 eax1;
        u32 cores;
        const wchar_t* socket;
        const wchar_t* node;
        const wchar_t* l1d;
        const wchar_t* l1i;
        const wchar_t* l2;
    } rows[] = {
        {0x00630F81, 4, L"Socket FM2+ (906)", L"28 nm", L"4 x 16 KBytes", L"2 x 96 KBytes",
         L"2 x 2048 KBytes"},
        {0x00630F01, 4, L"Socket FM2+ (906)", L"28 nm", L"4 x 16 KBytes", L"2 x 96 KBytes",
         L"2 x 2048 KBytes"},
        {0x00610F01, 4, L"Socket FM2 (904)", L"32 nm", L"4 x 16 KBytes", L"2 x 64 KBytes",
         L"2 x 2048 KBytes"},
        {0x00630F10, 3, L"Socket FM2 (904)", L"32 nm", L"3 x 16 KBytes", L"1 x 64 KBytes",
         L"1 x 2048 KBytes"},
        {0x00100F43, 4, L"Socket FM2 (904)", L"32 nm", L"4 x 64 KBytes", L"4 x 64 KBytes",
         L"4 x 512 KBytes"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.eax1);
        std::unique_ptr<CPU> cpu =
            Model(Build<FM2APU>, {.eax1 = r.eax1, .cores = r.cores, .l2Kb = 2048});
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::Socket), r.socket);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::ProcessNode), r.node);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L1DataCache), r.l1d);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L1InstructionCache), r.l1i);
        EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L2Cache), r.l2);
        EXPECT_EQ(
            cpu->GetCPUInfo(CPUInfoItem::InstructionSets),
            L"MMX(+),3DNow!(+), SSE(1,2,3,4.1,4.2,4A),x86-64, AMD-V, AES, AVX, XOP, FMA(3,4)");
    }
}

TEST_F(AmdInfoTextTest, FamilyL3TextFromWmi) {
    const struct {
        // The text is not passed through: its leading number is read and printed again. Blanks in
        // front are skipped, and a text without a number counts as 0.
        const wchar_t* wmiText; // the cached L3 text
        const wchar_t* text;
    } rows[] = {
        {L"", L"N/A"},
        {L"8 MBytes", L"8 MBytes"},
        {L"Unknown!", L"0 MBytes"},
        {L"  6 MBytes", L"6 MBytes"},
        {L"2.5 MBytes", L"2 MBytes"}, // "%.0f" rounds half to even
    };
    for (Builder build : {Build<AM3PlusCPU>, Build<FM2APU>}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << r.wmiText);
            std::unique_ptr<CPU> cpu = Model(build, {.eax1 = kFamily15h});
            // Both members are filled by hand, so the row decides what the cache query is supposed
            // to have found.
            cpu->m_cacheDeviceId = L"Cache Memory 2";
            cpu->m_l3CacheText = r.wmiText;
            if (r.wmiText[0] == L'\0') {
                cpu->m_cacheDeviceId = L"Cache Memory 0"; // no L3 cache reported
            }
            EXPECT_EQ(cpu->GetCPUInfo(CPUInfoItem::L3Cache), r.text);
        }
    }
}

// ---- Through the export ----

std::wstring InfoThroughExport(int item) {
    BSTR text = nullptr;
    // The export returns its text through the pointer; TakeBstr turns it into an ordinary string
    // for the comparison.
    GetCPUInfo(&text, item);
    return TakeBstr(text);
}

TEST_F(AmdInfoTextTest, ThirteenItemsThroughTheExport) {
    // The brand is padded with blanks as real processors do, so items 1 and 7 must come back
    // trimmed.
    Script({.eax1 = 0x00A20F10,
            .cores = 8,
            .threadsPerCore = 2,
            .l2Kb = 512,
            .l3Units = 64,
            .brand = "AMD Ryzen 7 5800X 8-Core Processor             "});
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    ASSERT_NE(dynamic_cast<AM4APU*>(CurrentModel()), nullptr);
    // Whatever CPUInitialization read is dropped, so the check at the end is about the thirteen
    // items alone.
    machine.ClearAccesses();
    const wchar_t* expected[] = {
        L"178BFBFF00A20F10",
        L"AMD Ryzen 7 5800X 8-Core Processor",
        L"Vermeer",
        L"",
        L"Socket AM4 (1331)",
        L"7 nm",
        L"A1",
        L"AMD Ryzen 7 5800X 8-Core Processor",
        L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2),XOP,FMA(3,4)",
        L"8 x 32 KBytes",
        L"16 x 32 KBytes",
        L"16 x 512 KBytes",
        L"2 x 32 MBytes",
    };
    for (int item = 0; item <= 12; ++item) {
        EXPECT_EQ(InfoThroughExport(item), expected[item]) << item;
    }
    // No item reads a register through the host's table.
    EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
    CPURelease();
}

// A numeric punctuation that writes ',' for the decimal point and groups
// thousands with '.'.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The escape is a byte with the value 3, not the digit: groups of three digits, repeated, so
    // 2000 would print as 2.000.
    std::string do_grouping() const override { return "\3"; }
};
struct WideCommaPunct : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(AmdInfoTextTest, TextsAreTheSameUnderADecimalCommaLocale) {
    // Builds both models anew on each run, so that work done in the constructors is also covered
    // by the locale in force. The items are joined with "|" so that a difference in any of them,
    // even an empty one, changes the result.
    auto texts = [&] {
        std::wstring all;
        const Cpu fx{.eax1 = kFamily15h, .cores = 8, .l2Kb = 2048, .l3Units = 0};
        std::unique_ptr<CPU> am3 = Model(Build<AM3PlusCPU>, fx);
        am3->m_cacheDeviceId = L"Cache Memory 2";
        // Read with '.' this is 8.6, printed 9; a comma reader would stop at 8.
        am3->m_l3CacheText = L"8.6 MBytes";
        // Item 12 parses and prints a decimal number here, the place where the C locale could
        // change the text.
        for (int item = 0; item <= 12; ++item) {
            all += am3->GetCPUInfo(item) + L"|";
        }
        std::unique_ptr<CPU> sp3 =
            Model(Build<SP3r3>, {.eax1 = 0x00830F10, .cores = 200, .l3Units = 256});
        // A count wide enough for a thousands separator.
        sp3->m_coreCountCopy = 2000;
        for (int item = 0; item <= 12; ++item) {
            all += sp3->GetCPUInfo(item) + L"|";
        }
        return all;
    };
    const std::wstring plain = texts();
    // Makes sure that the two texts most open to the locale are really in the sample; without them
    // the comparison below could pass and prove nothing.
    EXPECT_NE(plain.find(L"|9 MBytes|"), std::wstring::npos) << plain;
    EXPECT_NE(plain.find(L"|2000 x 32 KBytes|"), std::wstring::npos) << plain;

    // Both the C++ global locale and the C locale of the process use ',' for
    // the decimal point (and the C++ one groups thousands).
    const std::locale previous = std::locale::global(
        std::locale(std::locale(std::locale::classic(), new CommaPunct), new WideCommaPunct));
    std::wstring comma;
    bool cLocale = false;
    {
        // A C++ locale put together from facets has no name, and making it global leaves the C
        // locale as it was, so that one needs its own switch. The inner braces end it before the
        // C++ locale is put back.
        const DecimalCommaLocale commaLocale;
        cLocale = commaLocale.Active();
        comma = texts();
    }
    // Put back before the comparison, so that the messages of a failed check and the tests that
    // follow run under the usual locale.
    std::locale::global(previous);
    EXPECT_EQ(comma, plain);
    // The comparison has already run by now, so a failure under the C++ locale is still reported
    // on systems that lack a matching C locale.
    if (!cLocale) {
        GTEST_SKIP() << "no decimal-comma C locale on this system; only the C++ one was set";
    }
}

} // namespace
