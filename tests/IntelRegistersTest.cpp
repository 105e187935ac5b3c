// The common Intel register operations of the base class, through the exports
// where a command reaches them and on the model object otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "amd/AM3PlusCPU.h"
#include "amd/AM4APU.h"
#include "amd/AM5APU.h"
#include "amd/FM2APU.h"
#include "amd/SP3r2.h"
#include "amd/SP3r3.h"
#include "cpu/ReadMsrPair.h"
#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HaswellCPU.h"
#include "intel/HaswellCPU_EP.h"
#include "intel/IvyBridgeCPU.h"
#include "intel/SandyBridgeCPU.h"
#include "intel/SandyBridgeCPU_EP.h"
#include "intel/SkyLakeCPU.h"
#include "intel/SkyLakeCPU_X.h"
#include "support/LibraryFixture.h"

using namespace testing_support;
using sim::CmosRead;
using sim::MsrRead;
using sim::MsrWrite;

namespace {

using Accesses = std::vector<sim::Access>;

class IntelRegistersTest : public LibraryFixture {};

TEST_F(IntelRegistersTest, TurboRatioTableAndTheFirstBoardByte) {
    InitWithBaseModel();
    // Byte i of the 64-bit register is the ratio of entry i, counted from the lowest byte: 0x28 =
    // 40 lands in entry 0 and 0x24 = 36, the lowest byte of the high half, in entry 4.
    machine.SetMsr(0x1AD, 0x2B2A2928, 0x27262524); // 40..43 low, 36..39 high
    machine.SetCmos(0xE0, 0x2D);
    machine.SetCmos(0xC6, 0x33);
    u32 maxRatio = 0;
    u8 ratios[32] = {};
    GetCPUTurboRatio(&maxRatio, ratios);
    EXPECT_EQ(maxRatio, 45u);
    const u8 expected[8] = {40, 41, 42, 43, 36, 37, 38, 39};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ratios[i], expected[i]) << i;
    }
    // Byte 0xE0 is not zero, so 0xC6 is not asked for; its 0x33 would have given 51.
    EXPECT_EQ(machine.Accesses(),
              (Accesses{MsrRead(0x1AD, 0x2B2A2928, 0x27262524), CmosRead(0xE0, 0x2D)}));
}

TEST_F(IntelRegistersTest, TurboRatioFallsBackToTheSecondBoardByte) {
    // Byte 0xE0 is not scripted and reads as 0, which sends the method on to 0xC6. That second
    // byte is taken as it is: 0 is returned as 0, and 0xFF as 255 with no upper limit applied.
    struct {
        u8 c6;
        u32 maxRatio;
    } rows[] = {{0x30, 48}, {0, 0}, {0xFF, 255}};
    BaseModel cpu(machine.Table());
    for (const auto& r : rows) {
        machine.SetCmos(0xC6, r.c6);
        machine.ClearAccesses();
        u8 ratios[32] = {};
        EXPECT_EQ(cpu.GetCPUTurboRatio(ratios), r.maxRatio);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrRead(0x1AD, 0, 0), CmosRead(0xE0, 0), CmosRead(0xC6, r.c6)}));
    }
}

TEST_F(IntelRegistersTest, TurboRatioLeavesEntriesEightOnUntouchedAndReadsUnansweredBytesAsZero) {
    BaseModel cpu(machine.Table());
    machine.SetMsr(0x1AD, 0x0102030405060708ull);
    // Board bytes go unanswered while MSR reads still work, so the eight ratios are filled in even
    // though the returned maximum is 0.
    machine.SetUnanswered(sim::Op::ReadIndexedByte);
    u8 ratios[32];
    for (u8& r : ratios) {
        r = 0xAA;
    }
    EXPECT_EQ(cpu.GetCPUTurboRatio(ratios), 0u);
    const u8 expected[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ratios[i], expected[i]) << i;
    }
    for (int i = 8; i < 32; ++i) {
        EXPECT_EQ(ratios[i], 0xAA) << i;
    }
    // Both board bytes were asked for: an unanswered read counts as 0.
    EXPECT_EQ(machine.AccessesOf(sim::Op::ReadIndexedByte).size(), 2u);
}

TEST_F(IntelRegistersTest, SetTurboRatioReplacesOneByteBetweenEistOffAndOn) {
    // Entry i is byte i of the register, and 50 is 0x32. Entries 3 and 4 lie on either side of the
    // border between the two halves. An index outside 0 to 7 changes no byte, yet the whole
    // sequence still runs and the old value is written back.
    const uint64_t before = 0x2726252423222120ull;
    struct {
        int index;
        uint64_t after;
    } rows[] = {
        {7, 0x3226252423222120ull},
        {0, 0x2726252423222132ull},
        {3, 0x2726252432222120ull},
        {4, 0x2726253223222120ull},
        {8, before},
        {-1, before},
        {1000, before},
    };
    InitWithBaseModel();
    for (const auto& r : rows) {
        machine.SetMsr(0x1AD, before);
        // Bit 16 is clear at the start and set at the end: the method does not restore the earlier
        // EIST state but leaves it switched on. Bit 38 must come through both rewrites unchanged.
        machine.SetMsr(0x1A0, 0x00000850, 0x00000040); // bit 38 set, bit 16 clear
        machine.ClearAccesses();
        SetCPUTurboRatio(r.index, 50);
        const u32 lo = static_cast<u32>(r.after), hi = static_cast<u32>(r.after >> 32);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{MsrRead(0x1A0, 0x00000850, 0x00000040),
                            MsrWrite(0x1A0, 0x00000850, 0x00000040),
                            MsrRead(0x1AD, 0x23222120, 0x27262524), MsrWrite(0x1AD, lo, hi),
                            MsrRead(0x1A0, 0x00000850, 0x00000040),
                            MsrWrite(0x1A0, 0x00010850, 0x00000040)}))
            << "index " << r.index;
    }
}

TEST_F(IntelRegistersTest, EistAndTurboSwitchesRewriteTheirOwnBitOnly) {
    // EIST is bit 16 of 0x1A0, and an argument other than 0 sets it, 7 as well as 1.
    // SetCPUTurboBoost works on bit 38, which a nonzero argument sets and 0 clears;
    // IsTurboDisabled reports the same bit. A write follows the read even when the bit already has
    // the wanted value.
    struct {
        const char* what;
        void (*call)(uint8_t);
        uint8_t arg;
        uint64_t before, after;
    } rows[] = {
        {"EIST 0", SetCPUEIST, 0, 0x0000004000010001ull, 0x0000004000000001ull},
        {"EIST 1", SetCPUEIST, 1, 0x0000004000000001ull, 0x0000004000010001ull},
        {"EIST 7 on set bit", SetCPUEIST, 7, 0x0000000000010000ull, 0x0000000000010000ull},
        {"turbo 2", SetCPUTurboBoost, 2, 0x0000000000010000ull, 0x0000004000010000ull},
        {"turbo 1", SetCPUTurboBoost, 1, 0x0000004000000000ull, 0x0000004000000000ull},
        {"turbo 0", SetCPUTurboBoost, 0, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFBFFFFFFFFFull},
    };
    InitWithBaseModel();
    for (const auto& r : rows) {
        machine.SetMsr(0x1A0, r.before);
        machine.ClearAccesses();
        r.call(r.arg);
        EXPECT_EQ(
            machine.Accesses(),
            (Accesses{MsrRead(0x1A0, static_cast<u32>(r.before), static_cast<u32>(r.before >> 32)),
                      MsrWrite(0x1A0, static_cast<u32>(r.after), static_cast<u32>(r.after >> 32))}))
            << r.what;
    }
}

TEST_F(IntelRegistersTest, RingRatioGoesIntoBitsSixToZeroOnly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Cannot be mistaken for an expected value, as each written low half in the table begins with
    // 0x00002A.
    constexpr u32 kNoWrite = 0xFFFFFFFF;
    struct {
        float ratio;
        u32 low; // kNoWrite: the register is read and not written
    } rows[] = {
        {39.9f, 0x00002AA7},
        {0.0f, 0x00002A80},
        {127.9f, 0x00002AFF},
        {-0.5f, 0x00002A80},
        // Outside the 7-bit field: nothing is written.
        {128.0f, kNoWrite},
        {200.0f, kNoWrite},
        {-1.0f, kNoWrite},
        {-300.0f, kNoWrite},
        {1e10f, kNoWrite},
        {nan, kNoWrite},
        {inf, kNoWrite},
    };
    InitWithBaseModel();
    for (const auto& r : rows) {
        machine.SetMsr(0x620, 0x00002AD5, 0x12345678);
        machine.ClearAccesses();
        SetRingMutilper(r.ratio);
        // The register is read even for a ratio that is then refused, so the read is expected in
        // each row.
        Accesses expected{MsrRead(0x620, 0x00002AD5, 0x12345678)};
        if (r.low != kNoWrite) {
            expected.push_back(MsrWrite(0x620, r.low, 0x12345678));
        }
        EXPECT_EQ(machine.Accesses(), expected) << "ratio " << r.ratio;
    }
}

// The unanswered read counts as 0. A method that wrote back what it read, even without a new
// ratio, would replace the real register contents with zeroes, so a refused ratio must mean no
// write at all.
TEST_F(IntelRegistersTest, AnOutOfRangeRingRatioLeavesAnUnansweredRegisterAlone) {
    InitWithBaseModel();
    machine.SetMsr(0x620, 0x00002AD5, 0x12345678);
    machine.SetUnanswered(sim::Op::ReadMsr);
    SetRingMutilper(200.0f);
    machine.SetUnanswered(sim::Op::ReadMsr, false);
    EXPECT_TRUE(machine.AccessesOf(sim::Op::WriteMsr).empty()) << machine.Dump();
}

// The bits around each field are set, so a mask that is too wide shows up as a wrong number. Eight
// bits instead of seven would turn the 0x37 of 0x19C into 0xB7 = 183, and the 0x27 of 0x621 into
// 0xA7 = 167.
TEST_F(IntelRegistersTest, ReadersCutTheirFieldsThroughTheExports) {
    InitWithBaseModel();
    machine.SetMsr(0x19C, 0xFFB7FFFF, 0xFFFFFFFF); // bits 22:16 = 0x37
    machine.SetMsr(0x1A2, 0xABE4CDEF, 0xFFFFFFFF); // bits 23:16 = 228, bit 23 set
    machine.SetMsr(0xCE, 0xFFFF24FF, 0xFFFF08FF);  // 15:8 = 0x24, 47:40 = 0x08
    machine.SetMsr(0x198, 0xFFFF2BFF, 0xFFFFFFFF); // 15:8 = 43
    machine.SetMsr(0x621, 0xFFFFFFA7, 0xFFFFFFFF); // 6:0 = 39
    u32 temp = 0, tjmax = 0;
    // Hands out the field of 0x19C as it stands, 0x37 = 55. It is not subtracted from the Tjmax,
    // which takes a call and a register read of its own.
    GetCPUCoreTemp(&temp);
    GetCPUCoreTempTjmax(&tjmax);
    EXPECT_EQ(temp, 55u);
    EXPECT_EQ(tjmax, 228u);
    float max = 0, min = 0, current = 0, ring = 0;
    // Both ratios come from a single read of 0xCE, the maximum from the low half and the minimum
    // from the high half.
    GetCPUMaxMinRatio(&max, &min);
    EXPECT_EQ(max, 36.0f);
    EXPECT_EQ(min, 8.0f);
    GetCPUMutilper(&current);
    EXPECT_EQ(current, 43.0f);
    GetRingMutilper(&ring);
    EXPECT_EQ(ring, 39.0f);
    EXPECT_EQ(
        machine.Accesses(),
        (Accesses{MsrRead(0x19C, 0xFFB7FFFF, 0xFFFFFFFF), MsrRead(0x1A2, 0xABE4CDEF, 0xFFFFFFFF),
                  MsrRead(0xCE, 0xFFFF24FF, 0xFFFF08FF), MsrRead(0x198, 0xFFFF2BFF, 0xFFFFFFFF),
                  MsrRead(0x621, 0xFFFFFFA7, 0xFFFFFFFF)}));
}

TEST_F(IntelRegistersTest, CoreAndThreadCountAndTheTurboDisableBit) {
    BaseModel cpu(machine.Table());
    // Cores are in bits 31:16 and threads in bits 15:0, so 0x00080010 means 8 and 16. The filled
    // high half must not matter.
    machine.SetMsr(0x35, 0x00080010, 0xFFFFFFFF);
    u32 cores = 0, threads = 0;
    cpu.GetCoreAndThreadCount(&cores, &threads);
    EXPECT_EQ(cores, 8u);
    EXPECT_EQ(threads, 16u);
    EXPECT_EQ(cpu.m_coreCountCopy, 8u);

    // First all bits but 38 are set, then bit 38 alone, which is 0x40 in the high half. The two
    // cases together pin the answer to that one bit.
    machine.SetMsr(0x1A0, 0xFFFFFFFF, 0xFFFFFFBF);
    EXPECT_FALSE(cpu.IsTurboDisabled());
    machine.SetMsr(0x1A0, 0, 0x40);
    EXPECT_TRUE(cpu.IsTurboDisabled());
    EXPECT_EQ(cpu.m_msrHigh, 0x40u);
}

TEST_F(IntelRegistersTest, UnansweredReadsStartFromZeroedHalves) {
    BaseModel cpu(machine.Table());
    machine.SetUnanswered(sim::Op::ReadMsr);
    // Leftovers from an earlier read: the pair must be zeroed before the next one, or an
    // unanswered read would hand out the old register as if it were new.
    cpu.m_msrLow = 0xFFFFFFFF;
    cpu.m_msrHigh = 0xFFFFFFFF;
    EXPECT_EQ(cpu.GetCPUCoreTemp(), 0u);
    EXPECT_EQ(cpu.m_msrLow, 0u);
    EXPECT_EQ(cpu.m_msrHigh, 0u);

    // The free function makes the same promise for the caller's variables, so the 7 must not
    // survive an unanswered read.
    u32 low = 7, high = 7;
    ReadMsrPair(machine.Table(), 0x35, &low, &high);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0u);
    machine.SetUnanswered(sim::Op::ReadMsr, false);
    machine.SetMsr(0x35, 0x11, 0x22);
    ReadMsrPair(machine.Table(), 0x35, &low, &high);
    EXPECT_EQ(low, 0x11u);
    EXPECT_EQ(high, 0x22u);
}

// --- Which classes keep the base bodies ---

// The register operations that the model classes do not override: through
// the exports, each class makes the same accesses and hands out the same
// values as the base class itself. `servedBy` names the classes that keep
// the base body; the others have their own.
enum Served : unsigned {
    kSandy = 1u << 0,
    kSandyEp = 1u << 1,
    kIvy = 1u << 2,
    kHaswell = 1u << 3,
    kHaswellEp = 1u << 4,
    kSky = 1u << 5,
    kSkyX = 1u << 6,
    kAlder = 1u << 7,
    kArrow = 1u << 8,
    kAm3 = 1u << 9,
    kFm2 = 1u << 10,
    kAm4 = 1u << 11,
    kAm5 = 1u << 12,
    kSp3r2 = 1u << 13,
    kSp3r3 = 1u << 14,
    // The lowest nine bits, 0x1FF, cover the Intel classes, and kAmd takes the rest up to bit 14,
    // 0x7E00. A new class needs a bit of its own, and these two bounds have to move with it.
    kIntel = (1u << 9) - 1,
    kAmd = ((1u << 15) - 1) & ~kIntel,
    kAll = kIntel | kAmd,
};

struct ClassCase {
    const char* name;
    unsigned bit;
    std::function<CPU*(const HwAccessTable*)> build;
};

// The builder makes a new object at each call, so a class starts each operation without state from
// the one before.
template <typename Model> ClassCase Class(const char* name, unsigned bit) {
    return {name, bit, [](const HwAccessTable* t) -> CPU* { return new Model(t); }};
}

struct OperationCase {
    const char* name;
    unsigned servedBy;
    // All outputs go into doubles, which hold u8, u32 and float values exactly, so comparing them
    // with == loses nothing. A setter returns an empty vector and is judged by its accesses alone.
    std::function<std::vector<double>()> run; // the exported call, its outputs
};

// Puts the registers that the operations write, such as 0x1AD, 0x1A0 and 0x620, back to known
// values. Without this a run would start from what the run before it wrote and could not be
// compared with the base class.
void ScriptMachine(sim::SimMachine& machine) {
    machine.SetMsr(0x1AD, 0x2B2A2928, 0x27262524);
    machine.SetMsr(0xCE, 0x00002400, 0x00000800);
    machine.SetMsr(0x198, 0x00002B00, 0);
    machine.SetMsr(0x19C, 0x88370000, 0);
    machine.SetMsr(0x1A0, 0x00010850, 0x00000040);
    machine.SetMsr(0x1A2, 0x00640000, 0);
    machine.SetMsr(0x620, 0x00002AD5, 0x12345678);
    machine.SetMsr(0x621, 0x000000A7, 0);
    machine.SetCmos(0xE0, 0x2D);
    machine.SetMailboxReply(0x18, 0, 0x2);
    machine.SetMailboxReply(0x10, 0, 0x0012ABCD);
    machine.SetMailboxReply(0x10, 1, 0xFC012345);
    machine.SetMailboxReply(0x1C, 0, 0x2A);
    // The same address holds different values under 0x00 and 0x40, so a read that goes to the
    // wrong one gives a different output.
    machine.SetSmn(0x00, 0x5A000, 0x11111111);
    machine.SetSmn(0x40, 0x5A000, 0x40404040);
}

// Runs each operation on the base class first and takes its outputs and accesses as the reference,
// so no expected numbers are written down here. When a class gains its own version of an
// operation, its bit must leave that row's mask; otherwise the comparison fails as soon as the
// behaviour differs.
TEST_F(IntelRegistersTest, EachClassKeepsTheSharedBodiesItDoesNotOverride) {
    const ClassCase classes[] = {
        Class<SandyBridgeCPU>("SandyBridgeCPU", kSandy),
        Class<SandyBridgeCPU_EP>("SandyBridgeCPU_EP", kSandyEp),
        Class<IvyBridgeCPU>("IvyBridgeCPU", kIvy),
        Class<HaswellCPU>("HaswellCPU", kHaswell),
        Class<HaswellCPU_EP>("HaswellCPU_EP", kHaswellEp),
        Class<SkyLakeCPU>("SkyLakeCPU", kSky),
        Class<SkyLakeCPU_X>("SkyLakeCPU_X", kSkyX),
        Class<AlderLakeCPU>("AlderLakeCPU", kAlder),
        Class<ArrowLakeCPU>("ArrowLakeCPU", kArrow),
        Class<AM3PlusCPU>("AM3PlusCPU", kAm3),
        Class<FM2APU>("FM2APU", kFm2),
        Class<AM4APU>("AM4APU", kAm4),
        Class<AM5APU>("AM5APU", kAm5),
        Class<SP3r2>("SP3r2", kSp3r2),
        Class<SP3r3>("SP3r3", kSp3r3),
    };
    auto u = [](u32 v) { return static_cast<double>(v); };
    const OperationCase operations[] = {
        {"GetCPUTurboRatio", kSandy | kSandyEp | kIvy | kAmd,
         [&] {
             u32 max = 0;
             u8 ratios[32] = {};
             GetCPUTurboRatio(&max, ratios);
             std::vector<double> out{u(max)};
             // All 32 entries are compared, so a class that wrote past the eight ratios of the
             // base body would be noticed.
             for (u8 r : ratios) {
                 out.push_back(r);
             }
             return out;
         }},
        {"GetCPUMaxMinRatio", kIntel,
         [] {
             float max = 0, min = 0;
             GetCPUMaxMinRatio(&max, &min);
             return std::vector<double>{max, min};
         }},
        {"SetCPUTurboRatio", kAll & ~kHaswellEp,
         [] {
             SetCPUTurboRatio(5, 50);
             return std::vector<double>{};
         }},
        {"GetCPUMutilper", kIntel,
         [] {
             float v = 0;
             GetCPUMutilper(&v);
             return std::vector<double>{v};
         }},
        {"GetRingMutilper", kAll,
         [] {
             float v = 0;
             GetRingMutilper(&v);
             return std::vector<double>{v};
         }},
        {"GetCPUCoreTemp", kAll,
         [&] {
             u32 v = 0;
             GetCPUCoreTemp(&v);
             return std::vector<double>{u(v)};
         }},
        {"GetCPUCoreTempTjmax", kAll,
         [&] {
             u32 v = 0;
             GetCPUCoreTempTjmax(&v);
             return std::vector<double>{u(v)};
         }},
        {"SetRingMutilper", kAll,
         [] {
             SetRingMutilper(39.9f);
             return std::vector<double>{};
         }},
        {"SetCPUEIST", kAll,
         [] {
             // Bit 16 is scripted as set, so switching EIST off makes a visible change in the
             // value written.
             SetCPUEIST(0);
             return std::vector<double>{};
         }},
        {"SetCPUTurboBoost", kAll,
         [] {
             SetCPUTurboBoost(1);
             return std::vector<double>{};
         }},
        {"GetRingsetMutilper", kAll,
         [] {
             float v = 0;
             GetRingsetMutilper(&v);
             return std::vector<double>{v};
         }},
        {"GetMailBoxData", kAll,
         [&] {
             u32 v = 0;
             GetMailBoxData(0x10, 0, 0, &v);
             return std::vector<double>{u(v)};
         }},
        {"GetMailBoxOffsetData", kAll,
         [&] {
             u32 v = 0;
             GetMailBoxOffsetData(1, &v);
             return std::vector<double>{u(v)};
         }},
        {"SetMailBoxData", kAll & ~kArrow,
         [] {
             SetMailBoxData(0x11, 0, 0x4B0, 0);
             return std::vector<double>{};
         }},
        {"SetMailBoxOffsetData", kAll,
         [] {
             SetMailBoxOffsetData(0, 0x7E0);
             return std::vector<double>{};
         }},
        {"GetCPUPerCoreRatio", kAll,
         [&] {
             u32 v = 0;
             GetCPUPerCoreRatio(&v);
             return std::vector<double>{u(v)};
         }},
        {"ChangPSate", kAll,
         [] {
             ChangPSate();
             return std::vector<double>{};
         }},
        {"AMD_READ_SMU", kAll,
         [&] {
             u32 a = 0, b = 0;
             AMD_READ_SMU(&a, 0x5A000, 0);
             AMD_READ_SMU(&b, 0x5A000, 3);
             return std::vector<double>{u(a), u(b)};
         }},
        {"AMD_WRITE_SMU", kAll,
         [] {
             AMD_WRITE_SMU(0x5A000, 0xFFFF0000, 0xAB);
             return std::vector<double>{};
         }},
        {"bAM3Plus", kAll,
         [] {
             // Starts at a value other than 0 or 1, so a class that left the output unwritten
             // would hand out 9.
             u8 v = 9;
             bAM3Plus(&v);
             return std::vector<double>{static_cast<double>(v)};
         }},
    };

    // Scripted ahead of initialisation and left alone afterwards, so the base class and the model
    // classes run under the same CPUID answer.
    os.SetCpuid(1, 0, platform::CpuidRegs{0x00600F20, 0, 0, 0});
    ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
    struct Seen {
        std::vector<double> outputs;
        Accesses accesses;
    };
    // The order matters: the model is put in place, the registers are reset, and the record is
    // cleared last, so that it holds nothing but the accesses of the operation. The record is
    // copied out, because the next run clears it.
    auto runOn = [&](CPU* model, const OperationCase& op) {
        InstallModel(model);
        ScriptMachine(machine);
        machine.ClearAccesses();
        Seen seen;
        seen.outputs = op.run();
        seen.accesses = machine.Accesses();
        return seen;
    };
    for (const OperationCase& op : operations) {
        const Seen base = runOn(new BaseModel(machine.Table()), op);
        // An operation with neither outputs nor accesses would compare equal for each class and
        // prove nothing. The test stops there instead.
        ASSERT_FALSE(base.accesses.empty() && base.outputs.empty()) << op.name;
        for (const ClassCase& c : classes) {
            // A class without its bit in the mask has its own version of the operation, which may
            // behave differently from the base.
            if ((op.servedBy & c.bit) == 0) {
                continue;
            }
            const Seen seen = runOn(c.build(machine.Table()), op);
            EXPECT_EQ(seen.outputs, base.outputs) << c.name << " " << op.name;
            EXPECT_EQ(seen.accesses, base.accesses) << c.name << " " << op.name;
        }
    }
    CPURelease();
}

} // namespace
