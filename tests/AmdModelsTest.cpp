// The AMD model constructors and their core counts, and the two GetCoreNum
// bodies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "amd/AM3PlusCPU.h"
#include "amd/AM4APU.h"
#include "amd/AM5APU.h"
#include "amd/FM2APU.h"
#include "amd/SP3r2.h"
#include "amd/SP3r3.h"
#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

using Builder = std::unique_ptr<CPU> (*)(const HwAccessTable*);

// Each instantiation is an ordinary function whose type matches Builder, so one table can hold
// constructors of unrelated models.
template <typename Model> std::unique_ptr<CPU> Build(const HwAccessTable* table) {
    return std::make_unique<Model>(table);
}

// One set of CPUID answers and the counts expected from it. Threads are ECX bits 7:0 plus 1.
// Except on the AM3+, FM2 and Bristol Ridge rows, cores are threads divided by EBX bits 15:8 plus
// 1, rounded down: ECX 0x300F gives 16 threads, EBX 0x0100 gives 2 per core, hence 8 cores. ECX 6
// gives 7 threads and 3 cores. ECX 0xFF must give 256, so the sum can't be held in a byte.
struct CountCase {
    const char* name;
    Builder build;
    u32 eax1;  // CPUID 1 EAX
    u32 ecx8;  // CPUID 0x80000008 ECX
    u32 ebx1E; // CPUID 0x8000001E EBX
    u32 cores;
    u32 threads;
};

const CountCase kCountCases[] = {
    {"AM4 Bristol Ridge ignores threads per core", Build<AM4APU>, 0x00660F51, 3, 0x0100, 4, 4},
    {"AM4 Matisse, two threads per core", Build<AM4APU>, 0x00870F10, 0x300F, 0x0100, 8, 16},
    {"AM5 one thread per core", Build<AM5APU>, 0x00A60F12, 11, 0x0000, 12, 12},
    {"AM5 seven threads, two per core", Build<AM5APU>, 0x00A60F12, 6, 0x0100, 3, 7},
    {"AM5 only EBX bits 15:8 count", Build<AM5APU>, 0x00A60F12, 15, 0xFFFF01FF, 8, 16},
    {"SP3r2", Build<SP3r2>, 0x00800F82, 63, 0x0100, 32, 64},
    {"SP3r3", Build<SP3r3>, 0x00830F10, 127, 0x0100, 64, 128},
    {"AM3+ whatever 0x8000001E says", Build<AM3PlusCPU>, 0x00600F20, 7, 0x0100, 8, 8},
    {"FM2", Build<FM2APU>, 0x00610F31, 3, 0x0100, 4, 4},
    {"256 logical processors", Build<AM5APU>, 0x00A60F12, 0xFF, 0x0300, 64, 256},
};

class AmdModelsTest : public LibraryFixture {};

TEST_F(AmdModelsTest, ConstructorsCountWithCpuidAloneAndTouchNoRegister) {
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.name);
        os.SetCpuid(1, 0, {c.eax1, 0, 0, 0});
        os.SetCpuid(0x80000008, 0, {0, 0, c.ecx8, 0});
        os.SetCpuid(0x8000001E, 0, {0, c.ebx1E, 0, 0});
        // Cleared just before the build, so whatever the log holds afterwards came from the
        // constructor.
        machine.ClearAccesses();
        std::unique_ptr<CPU> cpu = c.build(machine.Table());
        EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
        EXPECT_EQ(cpu->m_hwTable, machine.Table());
        EXPECT_EQ(cpu->m_coreCount, c.cores);
        EXPECT_EQ(cpu->m_threadCount, c.threads);
        EXPECT_EQ(cpu->m_coreCountCopy, c.cores);
        // The hybrid fields and the map are not theirs.
        EXPECT_EQ(cpu->m_atomThreads, 0u);
        for (u8 b : cpu->m_performanceCoreMap) {
            EXPECT_EQ(b, 0);
        }
        // Detaches the table before cpu leaves scope, so the destructor runs with a null
        // m_hwTable.
        cpu->m_hwTable = nullptr;
    }
}

TEST_F(AmdModelsTest, GetCoreNumPicksBits12_13And15) {
    // Bits 12 and 13 become result bits 0 and 1, bit 15 becomes bit 2, and bit 14 is dropped:
    // 0xFFFF9FFF has bits 15 and 12 set, giving 4 + 1 = 5.
    const struct {
        u32 value;
        u32 coreNum;
    } rows[] = {
        {0x0000B000, 7}, {0x00003000, 3}, {0x00004000, 0}, {0x00008000, 4},
        {0x00001000, 1}, {0x00002000, 2}, {0xFFFF9FFF, 5}, {0x00000000, 0},
    };
    const Builder builders[] = {Build<AM3PlusCPU>, Build<FM2APU>, Build<AM4APU>, Build<AM5APU>};
    for (Builder build : builders) {
        std::unique_ptr<CPU> cpu = build(machine.Table());
        // Through a reference to a polymorphic base, typeid names the derived model in the trace.
        const CPU& model = *cpu;
        SCOPED_TRACE(typeid(model).name());
        for (const auto& r : rows) {
            machine.SetPci(0, 0x18, 3, 0xE8, r.value);
            machine.ClearAccesses();
            EXPECT_EQ(cpu->GetCoreNum(), r.coreNum) << std::hex << r.value;
            // Exactly one read per call: the same object serves every row, so a value kept from an
            // earlier call would fail here.
            EXPECT_EQ(machine.Accesses(),
                      std::vector<sim::Access>{sim::PciRead(0, 0x18, 3, 0xE8, r.value)});
        }
        cpu->m_hwTable = nullptr;
    }
}

TEST_F(AmdModelsTest, AnUnansweredCapabilitiesReadGivesZero) {
    // This value would decode to 7, so a result of 0 can only come from the unanswered read.
    machine.SetPci(0, 0x18, 3, 0xE8, 0xB000);
    machine.SetUnanswered(sim::Op::ReadPciConfig);
    AM4APU cpu(machine.Table());
    EXPECT_EQ(cpu.GetCoreNum(), 0u);
}

TEST_F(AmdModelsTest, ThreadripperCoreNumIsSixteenWithoutAnyRead) {
    machine.SetPci(0, 0x18, 3, 0xE8, 0xB000);
    SP3r2 r2(machine.Table());
    SP3r3 r3(machine.Table());
    EXPECT_EQ(r2.GetCoreNum(), 16u);
    EXPECT_EQ(r3.GetCoreNum(), 16u);
    // The log was not cleared after construction, so this covers both constructors as well as both
    // calls.
    EXPECT_TRUE(machine.Accesses().empty());
}

TEST_F(AmdModelsTest, GetCoreNumThroughTheExport) {
    os.SetCpuid(1, 0, {0x00870F10, 0, 0, 0});
    machine.SetPci(0, 0x18, 3, 0xE8, 0x00003000);
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    ASSERT_NE(dynamic_cast<AM4APU*>(CurrentModel()), nullptr);
    // A start value that no decode can produce, showing that the export wrote its result.
    u32 n = 99;
    GetCoreNum(&n);
    EXPECT_EQ(n, 3u);
}

} // namespace
