// The base class on its own: the bit mask, construction and destruction, and
// the neutral bodies.
#include <gtest/gtest.h>

#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

class CpuBaseTest : public LibraryFixture {};

// Pins the mask rules: the two bit numbers may come in either order, and both ends belong to the
// mask, so 22 and 16 give seven bits, 0x7F shifted by 16, or 0x007F0000. A bit number above 31
// gives 0 even when the inverted mask is asked for.
TEST_F(CpuBaseTest, BuildBitMask) {
    BaseModel cpu;
    struct {
        int hi, lo;
        bool invert;
        u32 mask;
    } rows[] = {
        {22, 16, false, 0x007F0000}, {16, 22, false, 0x007F0000}, {7, 0, true, 0xFFFFFF00},
        {31, 0, false, 0xFFFFFFFF},  {5, 5, false, 0x00000020},   {32, 0, true, 0},
        {0, 32, false, 0},           {31, 31, false, 0x80000000}, {31, 0, true, 0},
        {15, 8, false, 0x0000FF00},  {40, 40, true, 0},           {0, 0, true, 0xFFFFFFFE},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cpu.BuildBitMask(r.hi, r.lo, r.invert), r.mask)
            << r.hi << ":" << r.lo << " invert " << r.invert;
    }
}

TEST_F(CpuBaseTest, ConstructionOpensTheMailboxMutexAndNeverCreatesIt) {
    {
        BaseModel absent;
        EXPECT_EQ(absent.m_ocMailboxMutex, nullptr);
    }
    os.CreateMutex(fake::kMutexName);
    {
        BaseModel present;
        EXPECT_NE(present.m_ocMailboxMutex, nullptr);
        for (u8 b : present.m_performanceCoreMap) {
            EXPECT_EQ(b, 0);
        }
        EXPECT_TRUE(present.m_brandName.empty());
        EXPECT_TRUE(present.m_cacheDeviceId.empty());
        EXPECT_TRUE(present.m_l3CacheText.empty());
    }
    EXPECT_EQ(os.CallsStartingWith(fake::kMutexOpenCall).size(), 2u);
    // Two opens but one close: the handle of the first model was null, so there was nothing to
    // close.
    EXPECT_EQ(os.MutexCloses(), 1);
}

// The inner braces end each model's life before the counts are read. The release belongs to a
// model that was given a table; a default-built one must not ask for it.
TEST_F(CpuBaseTest, DestructionReleasesTheHardwareOnceWhenATableIsSet) {
    { BaseModel withoutTable; }
    EXPECT_EQ(machine.ReleaseCount(), 0);
    { BaseModel withTable(machine.Table()); }
    EXPECT_EQ(machine.ReleaseCount(), 1);
    EXPECT_EQ(machine.Accesses(), std::vector<sim::Access>{sim::Release()});
}

TEST_F(CpuBaseTest, NeutralBodiesWriteNothing) {
    BaseModel cpu(machine.Table());
    EXPECT_EQ(cpu.GetCPUInfo(1), L"");
    EXPECT_EQ(cpu.GetCPUInfo(-5), L"");
    // The three limit and clip calls below share the variable a, and it must still be 9 after the
    // last of them.
    u32 a = 9, b = 9, c = 9;
    cpu.GetPowerLimit(&a, &b, &c);
    cpu.GetCurrentLimit(&a);
    cpu.GetTVBFreqClip(&a);
    EXPECT_EQ(a, 9u);
    EXPECT_EQ(b, 9u);
    EXPECT_EQ(c, 9u);
    u8 table[32] = {7};
    cpu.GetAtomTurboRatio(table);
    EXPECT_EQ(table[0], 7);
    EXPECT_EQ(cpu.GetCPUsetMutilper(), 0.0f);
    EXPECT_EQ(cpu.GetCoreClock(), 0.0);
    EXPECT_EQ(cpu.GetAPUFrequency(), 0.0f);
    EXPECT_EQ(cpu.GetCoreNum(), 0u);
    EXPECT_EQ(cpu.GetTDP(), 0u);
    EXPECT_FALSE(cpu.bX3DCPU());
    cpu.SetPB0Ratio(40);
    cpu.SetPB1Ratio(40);
    cpu.SetPB2Ratio(40);
    cpu.SetCPUAtomTurboRatio(0, 40);
    cpu.SetPowerLimit(1, 2, 3);
    cpu.SetCurrentLimit(100);
    cpu.SetTVBFreqClip(1);
    cpu.SetCoreClock(100.0);
    // Read while cpu is still alive, because its destructor records a release.
    EXPECT_TRUE(machine.Accesses().empty());
}

TEST_F(CpuBaseTest, BaseHybridCoreInfoAnswersZerosAndTwo) {
    BaseModel cpu(machine.Table());
    // The six start at 9, so the zeros must really be written, unlike the bodies above that leave
    // their outputs alone.
    u32 v[6] = {9, 9, 9, 9, 9, 9};
    cpu.GetHybridCoreInfo(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_EQ(std::vector<u32>(v, v + 6), (std::vector<u32>{0, 0, 0, 0, 0, 2}));
    for (u8 b : cpu.m_performanceCoreMap) {
        EXPECT_EQ(b, 0);
    }
}

} // namespace
