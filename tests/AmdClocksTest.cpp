// The AMD reference and graphics clocks, the TDP bodies and the
// stacked-cache test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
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
using Accesses = std::vector<sim::Access>;

// Gives every model class the same function signature, so that a class can stand in a table row or
// a list as a plain Builder pointer.
template <typename Model> std::unique_ptr<CPU> Build(const HwAccessTable* table) {
    return std::make_unique<Model>(table);
}

// Physical address of the register that holds the FM2 reference clock: the offset above 100 MHz is
// in bits 9:5, and bit 23 puts it in force.
constexpr u32 kFchClock = 0xFED80E18;

class AmdClocksTest : public LibraryFixture {
protected:
    // A model on a processor with this leaf-1 signature and brand text; the
    // accesses are cleared after construction.
    std::unique_ptr<CPU> Model(Builder build, u32 eax1, const std::string& brand = "AMD") {
        // The CPUID answers are in place before build runs, because the constructor may already
        // ask for them.
        os.SetCpuid(1, 0, {eax1, 0, 0, 0});
        // The low byte of ECX is the thread count less one, so 3 describes four threads.
        os.SetCpuid(0x80000008, 0, {0, 0, 3, 0});
        os.SetBrandString(brand);
        std::unique_ptr<CPU> cpu = build(machine.Table());
        // Dropping the constructor's own accesses lets the tests compare the whole log with what a
        // single call should do.
        machine.ClearAccesses();
        return cpu;
    }

    // The SMN addresses read, in order (the index writes on bus 0).
    std::vector<u32> SmnReads() const {
        // An SMN read takes two steps, the address written to 0xB8 and the data read from 0xBC.
        // Only the first step names the register, so the list is built from the index writes.
        std::vector<u32> addresses;
        for (const sim::Access& a : machine.Accesses()) {
            if (a.op == sim::Op::WritePciConfig && a.address == 0xB8) {
                EXPECT_EQ(a.bus, 0) << "SMN reads go through bus 0 only";
                addresses.push_back(a.low);
            }
        }
        return addresses;
    }

    // Whether every access was an SMN index write or data read.
    bool OnlySmn() const {
        // An empty log passes too, which suits the rows whose TDP comes from the brand text
        // without any register.
        for (const sim::Access& a : machine.Accesses()) {
            const bool index = a.op == sim::Op::WritePciConfig && a.address == 0xB8;
            const bool data = a.op == sim::Op::ReadPciConfig && a.address == 0xBC;
            if (!index && !data) {
                return false;
            }
        }
        return true;
    }
};

// ---- Reference clock ----

TEST_F(AmdClocksTest, Fm2ReferenceClockFromTheFchRegister) {
    // The offset is bits 9:5 and counts only with bit 23 set and bits 25 and 21 clear. 0x00800060
    // holds 0x60 >> 5 = 3, so 103 MHz; 0x00000060 has the same field without bit 23, so 100. The
    // 0xFC1FFC1F row sets every bit outside 25:21 and 9:5 and still reads 107, so those bits have
    // no say.
    const struct {
        u32 reg;
        double mhz;
    } rows[] = {
        {0x00800060, 103.0},
        {0x00000060, 100.0},
        {0x008003E0, 131.0},
        {0x00800000, 100.0},
        {0x02800060, 100.0}, // bit 25 set: not in force
        {0xFC1FFC1F | 0x00800000 | (7u << 5), 107.0},
        {0x00A00060, 100.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.reg);
        std::unique_ptr<CPU> cpu = Model(Build<FM2APU>, 0x00610F01);
        // A stale offset, to show that GetCoreClock replaces it in every row, with 0 when the
        // register is not in force.
        cpu->m_coreClockOffset = 55.0;
        machine.SetPhysDword(kFchClock, r.reg);
        EXPECT_EQ(cpu->GetCoreClock(), r.mhz);
        EXPECT_EQ(cpu->m_coreClockOffset, r.mhz - 100.0);
        EXPECT_EQ(machine.Accesses(), Accesses{sim::PhysReadDword(kFchClock, r.reg)});
    }
}

TEST_F(AmdClocksTest, Fm2UnansweredClockReadIsOneHundred) {
    std::unique_ptr<CPU> cpu = Model(Build<FM2APU>, 0x00610F01);
    // The register would give 103 MHz, so a result of 100 can only come from the failed read.
    machine.SetPhysDword(kFchClock, 0x00800060);
    machine.SetUnanswered(sim::Op::ReadPhysicalDword);
    EXPECT_EQ(cpu->GetCoreClock(), 100.0);
}

TEST_F(AmdClocksTest, ZenReferenceClockIsOneHundredWithoutAnyRead) {
    const Builder builders[] = {Build<AM4APU>, Build<AM5APU>, Build<SP3r2>, Build<SP3r3>};
    for (Builder build : builders) {
        std::unique_ptr<CPU> cpu = Model(build, 0x00A20F10);
        // The signature is the same for all four classes: the class alone decides that the clock
        // is a constant.
        EXPECT_EQ(cpu->GetCoreClock(), 100.0);
        EXPECT_TRUE(machine.Accesses().empty());
    }
}

TEST_F(AmdClocksTest, Fm2SetCoreClockWritesTheOffsetField) {
    // The write keeps the register except for three fields: bits 24:21 become 0100, bits 12:10
    // become 011 and bits 9:5 take the offset. For 105 MHz that is 0x00800000 | 0xC00 | (5 << 5) =
    // 0x00800CA0. Starting from all ones, 103 MHz gives 0xFE9FEC7F, where the cleared bits show
    // the edges of the fields. Fractions are cut off, so 131.9 writes 31.
    const struct {
        double mhz;
        u32 before;
        u32 after;
    } rows[] = {
        {105.0, 0x00000000, 0x00800CA0}, {100.0, 0x00000000, 0x00800C00},
        {131.0, 0x00000000, 0x00800FE0}, {131.9, 0x00000000, 0x00800FE0},
        {99.5, 0x00000000, 0x00800C00}, // less than one MHz below truncates to 0
        {103.0, 0xFFFFFFFF, 0xFE9FEC7F}, {110.0, 0x02000000, 0x02800D40}, // bit 25 kept
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mhz);
        std::unique_ptr<CPU> cpu = Model(Build<FM2APU>, 0x00610F01);
        machine.SetPhysDword(kFchClock, r.before);
        // SetCoreClock leaves the cached offset alone; it changes when GetCoreClock next reads the
        // register.
        cpu->m_coreClockOffset = 9.0;
        cpu->SetCoreClock(r.mhz);
        EXPECT_EQ(machine.Accesses(), (Accesses{sim::PhysReadDword(kFchClock, r.before),
                                                sim::PhysWriteDword(kFchClock, r.after)}));
        EXPECT_EQ(cpu->m_coreClockOffset, 9.0);
    }
    // Round trip: the value written for 105 MHz has to be one that GetCoreClock accepts as in
    // force.
    std::unique_ptr<CPU> cpu = Model(Build<FM2APU>, 0x00610F01);
    machine.SetPhysDword(kFchClock, 0);
    cpu->SetCoreClock(105.0);
    EXPECT_EQ(cpu->GetCoreClock(), 105.0);
}

TEST_F(AmdClocksTest, Fm2SetCoreClockOutsideTheFieldTouchesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Five bits hold offsets 0 to 31, so 132 is the first whole value too high and 99 the first
    // too low. 4294967396 is 2^32 + 100: its offset would wrap to 0 in 32 bits and pass as 100 MHz
    // if the range were tested after the conversion. NaN and the infinities have to be turned away
    // before any conversion to an integer.
    for (double mhz : {132.0, 99.0, 0.0, -5.0, 1e300, -1e300, nan, inf, -inf, 4294967396.0}) {
        SCOPED_TRACE(mhz);
        std::unique_ptr<CPU> cpu = Model(Build<FM2APU>, 0x00610F01);
        machine.SetPhysDword(kFchClock, 0x12345678);
        cpu->SetCoreClock(mhz);
        // The range is checked before the register is read, so not even the read half of the
        // read-modify-write shows up.
        EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
        EXPECT_EQ(machine.PhysDword(kFchClock), 0x12345678u);
    }
}

TEST_F(AmdClocksTest, Am3PlusKeepsTheNeutralClocks) {
    InitWithTestModel();
    os.SetCpuid(1, 0, {0x00600F20, 0, 0, 0});
    // Takes the place of the test model, so the exports below reach an AM3PlusCPU.
    InstallModel(new AM3PlusCPU(machine.Table()));
    machine.ClearAccesses();
    // The outputs start at 7 so that a zero afterwards proves that the export wrote it.
    double clock = 7.0;
    float gfx = 7.0f;
    u8 x3d = 7;
    GetCoreClock(&clock);
    GetAPUFrequency(&gfx);
    bX3DCPU(&x3d);
    EXPECT_EQ(clock, 0.0);
    EXPECT_EQ(gfx, 0.0f);
    EXPECT_EQ(x3d, 0);
    EXPECT_TRUE(machine.Accesses().empty());
}

// ---- Graphics clock ----

TEST_F(AmdClocksTest, GraphicsClockByGeneration) {
    // The non-zero rows all fit clock x (fid + 16) x 4 / divisor, rounded to whole MHz, with fid
    // in bits 6:1 of the first register. Fid 16 and divisor 12 at 100 MHz give 100 x 32 x 4 / 12 =
    // 1066.7, so 1067; fid 24 and divisor 16 give 100 x 40 x 4 / 16 = 1000.
    const struct {
        const char* name;
        Builder build;
        u32 eax1;
        u32 fidRegister;
        u32 fidValue;
        // Where the divisor sits depends on the generation: bits 6:0 in gen 3, bits 29:23 in gen 1
        // and 2. Gen 4 takes its lowest bit from bit 31 of one register and the rest from the low
        // bits of the next, so 1 and 7 make (7 << 1) | 1 = 15. A divisor of 0 gives 0 MHz instead
        // of a division, and gen 0 stops after the fid.
        std::vector<std::pair<u32, u32>> divisor; // SMN registers and values, in read order
        float mhz;
    } rows[] = {
        {"gen 3, divisor 12",
         Build<FM2APU>,
         0x00630F01,
         0xC0500000,
         16 << 1,
         {{0xC010706C, 12}},
         1067.0f},
        {"gen 3, divisor 16",
         Build<FM2APU>,
         0x00630F81,
         0xC0500000,
         16 << 1,
         {{0xC010706C, 16}},
         800.0f},
        {"gen 3, divisor 13",
         Build<FM2APU>,
         0x00630F01,
         0xC0500000,
         16 << 1,
         {{0xC010706C, 13}},
         985.0f},
        {"gen 3, only bits 6:0",
         Build<FM2APU>,
         0x00630F01,
         0xC0500000,
         0xFFFFFF81 | (16 << 1),
         {{0xC010706C, 0xFFFFFF80 | 16}},
         800.0f},
        {"gen 1, divisor bits 29:23",
         Build<FM2APU>,
         0x00610F01,
         0xFF000000,
         24 << 1,
         {{0xE0107060, (16u << 23) | 0xC07FFFFF}},
         1000.0f},
        {"gen 2", Build<FM2APU>, 0x00610F31, 0xFF000000, 0, {{0xE0107060, 8u << 23}}, 800.0f},
        {"gen 4, divisor split over two registers",
         Build<AM4APU>,
         0x00700F01,
         0xC0500000,
         16 << 1,
         {{0xC0107064, 0x80000000}, {0xC0107068, 0xFFFFFFC7}}, // divisor 0b1111 = 15
         853.0f},
        {"gen 4, low bit clear",
         Build<AM4APU>,
         0x00700F01,
         0xC0500000,
         16 << 1,
         {{0xC0107064, 0x7FFFFFFF}, {0xC0107068, 8}},
         800.0f},
        {"gen 3, divisor 0",
         Build<FM2APU>,
         0x00630F01,
         0xC0500000,
         16 << 1,
         {{0xC010706C, 0}},
         0.0f},
        {"gen 0 reads no divisor", Build<AM5APU>, 0x00A60F12, 0xFF000000, 16 << 1, {}, 0.0f},
        {"gen 0 on AM4", Build<AM4APU>, 0x00A20F10, 0xFF000000, 0x7E, {}, 0.0f},
        {"gen 0 on SP3r3", Build<SP3r3>, 0x00830F10, 0xFF000000, 0x7E, {}, 0.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<CPU> cpu = Model(r.build, r.eax1);
        // Without bit 23 the FM2 rows run at a reference of 100 MHz; the other classes do not read
        // this register.
        machine.SetPhysDword(kFchClock, 0);
        machine.SetSmn(0, r.fidRegister, r.fidValue);
        // The fid register comes first, then the divisor registers in row order; the comparison
        // below is sensitive to that order.
        std::vector<u32> expected{r.fidRegister};
        for (const auto& [reg, value] : r.divisor) {
            machine.SetSmn(0, reg, value);
            expected.push_back(reg);
        }
        machine.ClearAccesses();
        EXPECT_EQ(cpu->GetAPUFrequency(), r.mhz);
        EXPECT_EQ(SmnReads(), expected);
    }
}

TEST_F(AmdClocksTest, Fm2GraphicsClockUsesTheFchReferenceBetweenItsReads) {
    std::unique_ptr<CPU> cpu = Model(Build<FM2APU>, 0x00630F01);
    machine.SetPhysDword(kFchClock, 0x00800000 | (5u << 5)); // 105 MHz
    machine.SetSmn(0, 0xC0500000, 16 << 1);
    machine.SetSmn(0, 0xC010706C, 12);
    float mhz = 0.0f;
    // 105 x 32 / 3 = 1120.0
    InitWithTestModel();
    // The raw pointer is given up here, so the model is reached through CurrentModel from now on.
    InstallModel(cpu.release());
    machine.ClearAccesses();
    GetAPUFrequency(&mhz);
    EXPECT_EQ(mhz, 1120.0f);
    // Asking for the graphics clock refreshes the cached reference offset as well, since it goes
    // through the reference clock.
    EXPECT_EQ(CurrentModel()->m_coreClockOffset, 5.0);
    const Accesses& a = machine.Accesses();
    // Two accesses for the fid, one for the reference clock and two for the divisor. A change that
    // read the reference clock first or last would give the same frequency but fail here.
    ASSERT_EQ(a.size(), 5u) << machine.Dump();
    EXPECT_EQ(a[0], sim::PciWrite(0, 0, 0, 0xB8, 0xC0500000));
    EXPECT_EQ(a[2], sim::PhysReadDword(kFchClock, 0x00800000 | (5u << 5)));
    EXPECT_EQ(a[3], sim::PciWrite(0, 0, 0, 0xB8, 0xC010706C));
}

// ---- TDP ----

TEST_F(AmdClocksTest, Family15hTdpRoundsOnAm3PlusAndTruncatesOnFm2) {
    // The factor's two fields trade places: 0x0840 becomes k = (0x40 << 6) | (0x0840 >> 10) =
    // 4098. The power field times k, cut to 24 bits, is scaled by about 0.00001525: 2000 x 4098 =
    // 8196000 gives 124.989 W, which AM3PlusCPU rounds to 125 and FM2APU cuts to 124. The cut
    // matters in the 0x1000 row: 4096 x 4096 is exactly 2^24, so nothing is left.
    const struct {
        u32 power;  // function 4 offset 0x1B8, bits 15:0
        u32 factor; // function 5 offset 0xE8
        u32 am3Plus;
        u32 fm2;
    } rows[] = {
        {0x07D0, 0x0840, 125, 124},         // k = 4098, w = 124.989
        {0xFFFF07D0, 0xFFFF0840, 125, 124}, // bits above the fields do not count
        {0x8013, 0x0C00, 2, 1},             // k = 3, w = 1.500005: a half goes up
        {0xFFFF, 0xFFFF, 254, 253},         // the product's low 24 bits, w = 253.85
        {0x1000, 0x0040, 0, 0},             // a product of 2^24 keeps nothing
        {0, 0x0840, 0, 0},
        {0x07D0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.power << " " << r.factor);
        machine.SetPci(0, 0x18, 4, 0x1B8, r.power);
        machine.SetPci(0, 0x18, 5, 0xE8, r.factor);
        // Both classes read the same two registers, power before factor, and read them even when
        // one of the values makes the result 0.
        const Accesses reads{sim::PciRead(0, 0x18, 4, 0x1B8, r.power),
                             sim::PciRead(0, 0x18, 5, 0xE8, r.factor)};
        std::unique_ptr<CPU> am3 = Model(Build<AM3PlusCPU>, 0x00600F20);
        EXPECT_EQ(am3->GetTDP(), r.am3Plus);
        EXPECT_EQ(machine.Accesses(), reads);
        std::unique_ptr<CPU> fm2 = Model(Build<FM2APU>, 0x00610F01);
        EXPECT_EQ(fm2->GetTDP(), r.fm2);
        EXPECT_EQ(machine.Accesses(), reads);
    }
}

// The defaults describe one processor, and a test row overrides just the register it is about. The
// voltage is 1.55 - 0.0125 x code, so code 0x12 = 18 gives 1.325 V. Four cores at 9 A make 36 A,
// the starting point of both formulas.
struct Family10h {
    u32 voltage = 0x12 << 8;          // function 3 offset 0xD8: V = 1.325
    u32 pstateHigh = (1 << 8) | 0x5A; // 90 / 10^1 = 9.0 A per core
    u32 caps = 0x3000;                // four cores, one node
    u32 offsetReg = 2u << 22;         // 4 A subtracted
};

class AmdFamily10hTdpTest : public AmdClocksTest {
protected:
    u32 Tdp(Builder build, u32 eax1, const Family10h& f, const std::string& brand = "AMD") {
        machine.SetPci(0, 0x18, 3, 0xD8, f.voltage);
        machine.SetMsr(0xC0010064, 0x11223344, f.pstateHigh);
        machine.SetPci(0, 0x18, 3, 0xE8, f.caps);
        machine.SetPci(0, 0x18, 3, 0x1FC, f.offsetReg);
        std::unique_ptr<CPU> cpu = Model(build, eax1, brand);
        // Marker values: GetTDP reads an MSR, but the result must not end up in these two fields
        // of the model.
        cpu->m_msrLow = 0xAAAA;
        cpu->m_msrHigh = 0xBBBB;
        const u32 tdp = cpu->GetTDP();
        // The four reads are expected in this order for every row, so a formula that ignores the
        // offset register still reads it.
        EXPECT_EQ(machine.Accesses(), (Accesses{sim::PciRead(0, 0x18, 3, 0xD8, f.voltage),
                                                sim::MsrRead(0xC0010064, 0x11223344, f.pstateHigh),
                                                sim::PciRead(0, 0x18, 3, 0xE8, f.caps),
                                                sim::PciRead(0, 0x18, 3, 0x1FC, f.offsetReg)}));
        EXPECT_EQ(cpu->m_msrLow, 0xAAAAu);
        EXPECT_EQ(cpu->m_msrHigh, 0xBBBBu);
        return tdp;
    }
};

// In these rows only B3, AB and AC take P1; an empty revision takes P2. AB and AC come from model
// 0 with steppings 0x0B and 0x0C, as the stepping is written as a hexadecimal digit.
TEST_F(AmdFamily10hTdpTest, TheRevisionChoosesBetweenTheTwoFormulas) {
    // P1 = trunc(trunc(36 - 4) x 1.325) = 42; P2 = trunc(trunc(36) x 1.325) = 47.
    const struct {
        u32 eax1;
        const char* revision;
        u32 tdp;
    } rows[] = {
        {0x00100F23, "B3", 42},    {0x00100F43, "RB-C3", 47}, {0x00100F52, "BL-C2", 47},
        {0x00100F63, "DA-C3", 47}, {0x00100F03, "A3", 47},    {0x00100F80, "D0", 47},
        {0x00100FA1, "E1", 47},    {0x00100F70, "", 47},      {0x00100F0B, "AB", 42},
        {0x00100F0C, "AC", 42},    {0x00100F4B, "RB-CB", 47},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.revision);
        EXPECT_EQ(Tdp(Build<AM3PlusCPU>, r.eax1, {}), r.tdp);
    }
    // FM2APU's revisions, "A1" and "KV-A1", both take P2.
    EXPECT_EQ(Tdp(Build<FM2APU>, 0x00100F23, {}), 47u);
    // The same signature is B3 on AM3PlusCPU and would take P1 there; FM2APU names its revisions
    // by its own rule.
    EXPECT_EQ(Tdp(Build<FM2APU>, 0x00100F23, {}, "AMD Sample"), 47u);
}

TEST_F(AmdFamily10hTdpTest, CountsExponentAndCurrentOffset) {
    // The core count is bits 13:12 plus bit 15 as a third bit, plus one: 0xB000 gives 4 + 3 + 1 =
    // 8 cores and 72 A. P1 is then trunc(68 x 1.325) = 90 and P2 trunc(72 x 1.325) = 95. The
    // current is cut to whole amperes before the multiplication: 3.6 A counts as 3 in P2, which
    // gives 3 W rather than 4.
    const struct {
        const char* name;
        Family10h f;
        u32 p1; // revision "B3"
        u32 p2; // revision "RB-C3"
    } rows[] = {
        {"eight cores", {.caps = 0xB000}, 90, 95},              // I = 72
        {"two nodes", {.caps = 0x20003000}, 42, 95},            // P2 counts both nodes
        {"bit 14 is not a core bit", {.caps = 0x7000}, 42, 47}, //
        {"exponent 2", {.pstateHigh = (2 << 8) | 0x5A}, 0, 3},  // I = 3.6
        {"largest offset", {.offsetReg = 0xFFFFFFFF}, 7, 47},   // u = 30
        {"voltage code 0", {.voltage = 0}, 49, 55},             // V = 1.55
        {"nothing delivered", {.voltage = 0, .pstateHigh = 0, .caps = 0, .offsetReg = 0}, 0, 0},
        // Negative figures (offset above the current, voltage below 0) give 0 W.
        {"no current but an offset", {.pstateHigh = 0}, 0, 0},
        {"voltage code past 1.55 V", {.voltage = 0x7F << 8}, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Tdp(Build<AM3PlusCPU>, 0x00100F23, r.f), r.p1);
        EXPECT_EQ(Tdp(Build<AM3PlusCPU>, 0x00100F43, r.f), r.p2);
    }
}

TEST_F(AmdClocksTest, Am4TdpByCodeName) {
    // The bits around each field are set to ones, so a mask that is too wide shows up: the TDP is
    // bits 19:12 of the first register and bits 8:1 of the second.
    machine.SetSmn(0, 0x5D2B8, (105u << 12) | 0xFFF00FFF);
    machine.SetSmn(0, 0x5D378, (88u << 1) | 0xFFFFFE01);
    // Matisse and Vermeer use the first register and Picasso no register at all, only its brand
    // text. There "0G" counts with a blank behind it, so 3350GE falls to 15 W, and so does a brand
    // that ends in 3400G once its trailing blanks are trimmed. Raven Ridge has a 0G brand too but
    // still reads the second register.
    const struct {
        const char* name;
        u32 eax1;
        std::string brand;
        u32 tdp;
        std::vector<u32> smn;
    } rows[] = {
        {"Matisse", 0x00870F10, "AMD Ryzen 9 3900X", 105, {0x5D2B8}},
        {"Vermeer", 0x00A20F10, "AMD Ryzen 9 5900X", 105, {0x5D2B8}},
        {"Picasso 0G", 0x00810F81, "AMD Ryzen 5 3400G with Radeon Vega Graphics", 65, {}},
        {"Picasso 0H", 0x00810F81, "AMD Ryzen 5 3550H with Radeon Vega Mobile Gfx", 35, {}},
        {"Picasso 0GE", 0x00810F81, "AMD Ryzen 5 PRO 3350GE w/ Radeon Vega Graphics", 15, {}},
        {"Picasso 0G at the end", 0x00810F81, "AMD Ryzen 5 3400G   ", 15, {}},
        {"Picasso other", 0x00810F81, "AMD Ryzen 7 3780U", 15, {}},
        {"Summit Ridge", 0x00800F11, "AMD Ryzen 7 1800X", 88, {0x5D378}},
        {"Raven Ridge 0G", 0x00810F10, "AMD Ryzen 5 2400G with Radeon", 88, {0x5D378}},
        {"Bristol Ridge", 0x00660F51, "AMD A12-9800", 88, {0x5D378}},
        {"Unknow", 0x00000000, "AMD", 88, {0x5D378}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<CPU> cpu = Model(Build<AM4APU>, r.eax1, r.brand);
        EXPECT_EQ(cpu->GetTDP(), r.tdp);
        EXPECT_EQ(SmnReads(), r.smn);
        EXPECT_TRUE(OnlySmn());
    }
}

TEST_F(AmdClocksTest, Am5AndThreadripperTdpFromBits8To1) {
    const Builder builders[] = {Build<AM5APU>, Build<SP3r2>, Build<SP3r3>};
    for (Builder build : builders) {
        // Field empty, field full, everything but the field, and an ordinary value: 0x178 >> 1 =
        // 188 W.
        for (u32 value : {0u, 0x000001FEu, 0xFFFFFE01u, 0x00000178u}) {
            machine.SetSmn(0, 0x5D378, value);
            std::unique_ptr<CPU> cpu = Model(build, 0x00A60F12);
            EXPECT_EQ(cpu->GetTDP(), (value >> 1) & 0xFF);
            EXPECT_EQ(SmnReads(), std::vector<u32>{0x5D378});
        }
    }
}

// ---- Stacked cache ----

TEST_F(AmdClocksTest, Am4StackedCacheOnVermeerOnly) {
    // Bit 16 is the flag: 0xFFFEFFFF has every other bit set and still means no. The signatures
    // other than Vermeer must not even read the register, though it would answer with all ones.
    const struct {
        u32 eax1;
        u32 flags;
        bool x3d;
        std::vector<u32> smn;
    } rows[] = {
        {0x00A20F12, 0x00010000, true, {0x5D3C0}}, {0x00A20F12, 0xFFFEFFFF, false, {0x5D3C0}},
        {0x00A20FF0, 0x00010000, true, {0x5D3C0}}, {0x00870F10, 0xFFFFFFFF, false, {}},
        {0x00A50F00, 0xFFFFFFFF, false, {}},       {0x00A30F00, 0xFFFFFFFF, false, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.eax1 << " " << r.flags);
        machine.SetSmn(0, 0x5D3C0, r.flags);
        std::unique_ptr<CPU> cpu = Model(Build<AM4APU>, r.eax1);
        EXPECT_EQ(cpu->bX3DCPU(), r.x3d);
        EXPECT_EQ(SmnReads(), r.smn);
    }
}

TEST_F(AmdClocksTest, Am5StackedCacheVisitsTheDiesOfItsMask) {
    constexpr u32 kRaphael = 0x00A60F12;
    constexpr u32 kGranite = 0x00B40F40;
    // Bits 22 and 23 of the mask stand for die 0 and die 1, and die 1's register lies 0x02000000
    // above die 0's. On Raphael any bit of 26:23 means a stacked cache, on Granite any bit of
    // 28:26. The search ends at the first die that has one, so "both, first has it" never reads
    // die 1. A die missing from the mask is not read, even when its register holds all ones.
    const struct {
        const char* name;
        u32 eax1;
        u32 dieMask; // SMN 0x5D3BC
        u32 die0;
        u32 die1;
        bool x3d;
        std::vector<u32> smn;
    } rows[] = {
        {"no dies", kRaphael, 0xFF3FFFFF, ~0u, ~0u, false, {0x5D3BC}},
        {"die 0", kRaphael, 1u << 22, 0x00800000, 0, true, {0x5D3BC, 0x30081CE0}},
        {"die 0 without", kRaphael, 1u << 22, 0xF87FFFFF, ~0u, false, {0x5D3BC, 0x30081CE0}},
        {"die 1 only", kRaphael, 2u << 22, ~0u, 0x04000000, true, {0x5D3BC, 0x32081CE0}},
        {"both, first has it", kRaphael, 3u << 22, 0x07800000, 0, true, {0x5D3BC, 0x30081CE0}},
        {"both, neither",
         kRaphael,
         3u << 22,
         0xF87FFFFF,
         0,
         false,
         {0x5D3BC, 0x30081CE0, 0x32081CE0}},
        {"Granite die 1 only", kGranite, 2u << 22, ~0u, 0x04000000, true, {0x5D3BC, 0x324A0064}},
        {"Granite, bits 26:23 do not count",
         kGranite,
         3u << 22,
         0x03800000,
         0xE3FFFFFF,
         false,
         {0x5D3BC, 0x304A0064, 0x324A0064}},
        {"Granite die 0", kGranite, 1u << 22, 0x10000000, 0, true, {0x5D3BC, 0x304A0064}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        machine.SetSmn(0, 0x5D3BC, r.dieMask);
        // The two code names keep the flag at different addresses, so the row's die values go to
        // the pair that belongs to its signature.
        const bool granite = r.eax1 == kGranite;
        machine.SetSmn(0, granite ? 0x304A0064 : 0x30081CE0, r.die0);
        machine.SetSmn(0, granite ? 0x324A0064 : 0x32081CE0, r.die1);
        std::unique_ptr<CPU> cpu = Model(Build<AM5APU>, r.eax1);
        EXPECT_EQ(cpu->bX3DCPU(), r.x3d);
        EXPECT_EQ(SmnReads(), r.smn);
        EXPECT_TRUE(OnlySmn());
    }
}

TEST_F(AmdClocksTest, OtherClassesHaveNoStackedCache) {
    // Both registers answer with all ones and the signature is a Vermeer, so a false result comes
    // from the class and not from the data.
    machine.SetSmn(0, 0x5D3C0, ~0u);
    machine.SetSmn(0, 0x5D3BC, ~0u);
    const Builder builders[] = {Build<AM3PlusCPU>, Build<FM2APU>, Build<SP3r2>, Build<SP3r3>};
    for (Builder build : builders) {
        std::unique_ptr<CPU> cpu = Model(build, 0x00A20F10);
        EXPECT_FALSE(cpu->bX3DCPU());
        EXPECT_TRUE(machine.Accesses().empty());
    }
}

TEST_F(AmdClocksTest, ThroughTheExports) {
    // A Vermeer signature, which makes CPUInitialization choose AM4APU, the TDP come from bits
    // 19:12 of 0x5D2B8 and the stacked cache from bit 16 of 0x5D3C0.
    os.SetCpuid(1, 0, {0x00A20F12, 0, 0, 0});
    machine.SetSmn(0, 0x5D2B8, 142u << 12);
    machine.SetSmn(0, 0x5D3C0, 0x00010000);
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    ASSERT_NE(dynamic_cast<AM4APU*>(CurrentModel()), nullptr);
    u32 watts = 0;
    u8 x3d = 0;
    double clock = 0.0;
    // Starts away from 0, the expected answer for this signature, so that an export which wrote
    // nothing would be noticed.
    float gfx = 1.0f;
    GetTDP(&watts);
    bX3DCPU(&x3d);
    GetCoreClock(&clock);
    GetAPUFrequency(&gfx);
    EXPECT_EQ(watts, 142u);
    EXPECT_EQ(x3d, 1);
    EXPECT_EQ(clock, 100.0);
    EXPECT_EQ(gfx, 0.0f);
    // Ends what CPUInitialization began, so that the next test does not start with this model
    // installed.
    CPURelease();
}

} // namespace
