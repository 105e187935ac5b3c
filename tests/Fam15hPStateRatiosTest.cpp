// P-state ratios of AM3PlusCPU and FM2APU through the exports: the readings,
// the setters' register and firmware-byte sequences, and the no-change rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "amd/AM3PlusCPU.h"
#include "amd/FM2APU.h"
#include "support/LibraryFixture.h"

using namespace testing_support;
using sim::Access;
using sim::CmosRead;
using sim::MsrRead;
using sim::MsrWrite;
using sim::PciRead;
using sim::PciWrite;

namespace {

// Command() writes the P-state number to this register, so a P-state change shows up in the access
// list as one more MSR write and its place in the order is checked too.
constexpr u32 kControl = 0xC0010062;
// The P-state registers lie in a row: the tests reach P-state n as kP0 + n, up to n = 7, so kP1
// and kP2 must stay at offsets 1 and 2.
constexpr u32 kP0 = 0xC0010064;
constexpr u32 kP1 = 0xC0010065;
constexpr u32 kP2 = 0xC0010066;
constexpr u32 kCofvid = 0xC0010071;
// Bits 4:2 hold the boost state count that picks the target P-state: 0x1C counts 7, 2u << 2 counts
// 2.
constexpr u32 kBoostReg = 0x15C;
constexpr u32 kMaxFrequencyField = 0x1u << 17; // a non-zero bits 54:49

Access BoostRead(u32 value) {
    return PciRead(0, 0x18, 4, kBoostReg, value);
}

Access Command(u32 pstate) {
    return MsrWrite(kControl, pstate, 0);
}

// Comparing bit patterns demands the exact float, with no tolerance; memcpy reads the bits without
// breaking the aliasing rules.
u32 Bits(float f) {
    u32 b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// FID takes bits 5:0 and DID starts at bit 6, so FID 15 with DID 1 is 0x4F. Nothing is masked: a
// FID above 63 would spill into the DID.
u32 FidDid(u32 fid, u32 did) {
    return (did << 6) | fid;
}

class Fam15hRatiosTest : public LibraryFixture {
protected:
    // The library is initialised first, then a model of the wanted class is installed over
    // whatever the initialisation chose. A failing ASSERT_EQ returns from this helper only; the
    // calling test runs on.
    template <class Model> void Use() {
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        InstallModel(new Model(machine.Table()));
        // Drops whatever the initialisation and the constructor accessed, so that Seen() can be
        // compared as a whole list with what the test's own call does.
        machine.ClearAccesses();
    }
    // Boost is reported in bit 9 of the fourth register, EDX. With the bit clear the tests expect
    // no read of the boost register at all.
    void SetBoost(bool present) { os.SetCpuid(0x80000007, 0, {0, 0, 0, present ? 1u << 9 : 0u}); }
    const std::vector<Access>& Seen() const { return machine.Accesses(); }
};

// --- Reading ---

TEST_F(Fam15hRatiosTest, CurrentMultiplierOfBothClasses) {
    // The FM2 ratio is (16 + FID) / 2^DID and the AM3 ratio is half of it: FID 0x0B with DID 2
    // gives 27 / 4 = 6.75 and 3.375. The last row sets every bit above bit 8 to show that they do
    // not count.
    const struct {
        u32 low;
        float fm2;
        float am3;
    } rows[] = {
        {FidDid(0x0E, 0), 30.0f, 15.0f},
        {FidDid(0x10, 1), 16.0f, 8.0f},
        {FidDid(0x0B, 2), 6.75f, 3.375f},
        {0, 16.0f, 8.0f},
        {0xFFFFFE00u | FidDid(0x3F, 7), 79.0f / 128.0f, 79.0f / 256.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.low);
        machine.SetMsr(kCofvid, row.low, 0xABCD);

        Use<FM2APU>();
        float ratio = -5.0f;
        GetCPUMutilper(&ratio);
        EXPECT_EQ(Bits(ratio), Bits(row.fm2));
        // Command 0 before every read.
        EXPECT_EQ(Seen(), (std::vector<Access>{Command(0), MsrRead(kCofvid, row.low, 0xABCD)}));

        Use<AM3PlusCPU>();
        // The variable still holds the FM2 ratio, which differs from the AM3 one in every row, so
        // a getter that stored nothing would fail here.
        GetCPUMutilper(&ratio);
        EXPECT_EQ(Bits(ratio), Bits(row.am3));
        EXPECT_EQ(Seen(), (std::vector<Access>{MsrRead(kCofvid, row.low, 0xABCD)}));
        CPURelease();
    }
}

TEST_F(Fam15hRatiosTest, MaxMinFromTheFirmwareCode) {
    // The ratio code is the low six bits of the byte plus 16: 0x1B gives 27 + 16 = 43. AM3 halves
    // it and drops the fraction, hence 21 and not 21.5. Byte 0xA5 steps in only when byte 0xAA is
    // 0; 0xFF is taken as a normal code, 63 + 16 = 79. With the maximum frequency field at zero
    // the results are 32.5 and 63, although byte 0xAA is still read.
    const struct {
        u32 cofvidHigh;
        int byteAA;
        int byteA5; // -1: not read
        float am3Max;
        float fm2Max;
    } rows[] = {
        {kMaxFrequencyField, 0x1B, -1, 21.0f, 43.0f},
        {0x3Fu << 17, 0x1B, -1, 21.0f, 43.0f},
        {0, 0x1B, -1, 32.5f, 63.0f},
        {~(0x3Fu << 17), 0x1B, -1, 32.5f, 63.0f},
        {kMaxFrequencyField, 0, 0xE0, 24.0f, 48.0f},
        {kMaxFrequencyField, 0, 0, 8.0f, 16.0f},
        {kMaxFrequencyField, 0xFF, -1, 39.0f, 79.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.byteAA);
        machine.SetMsr(kCofvid, 0x1234, row.cofvidHigh);
        machine.SetCmos(0xAA, static_cast<u8>(row.byteAA));
        // Where byte 0xA5 must not be read it holds 0x77, which would give 71 for FM2 and 35 for
        // AM3, maxima that no row expects.
        machine.SetCmos(0xA5, static_cast<u8>(row.byteA5 < 0 ? 0x77 : row.byteA5));
        std::vector<Access> expected = {MsrRead(kCofvid, 0x1234, row.cofvidHigh),
                                        CmosRead(0xAA, static_cast<u8>(row.byteAA))};
        if (row.byteA5 >= 0) {
            expected.push_back(CmosRead(0xA5, static_cast<u8>(row.byteA5)));
        }

        Use<AM3PlusCPU>();
        // A marker that differs from the status register's low half, 0x1234, so that overwriting
        // it would show. It has to be set after Use(), which installs a new model.
        CurrentModel()->m_msrLow = 0x5555;
        float max = -5.0f;
        float min = -5.0f;
        GetCPUMaxMinRatio(&max, &min);
        EXPECT_EQ(Bits(max), Bits(row.am3Max));
        // The minimum does not depend on the row. It equals the ratio of FID 0 with DID 1: 16 / 2
        // = 8 for FM2, and half that, 4, for AM3.
        EXPECT_EQ(min, 4.0f);
        EXPECT_EQ(Seen(), expected);
        // The status high half stays in the scratch pair; the low one is kept.
        EXPECT_EQ(CurrentModel()->m_msrHigh, row.cofvidHigh);
        EXPECT_EQ(CurrentModel()->m_msrLow, 0x5555u);

        Use<FM2APU>();
        // Unlike AM3PlusCPU, this class reads the same status register without leaving either half
        // in the scratch pair, so both markers must survive.
        CurrentModel()->m_msrLow = 0x5555;
        CurrentModel()->m_msrHigh = 0x6666;
        GetCPUMaxMinRatio(&max, &min);
        EXPECT_EQ(Bits(max), Bits(row.fm2Max));
        EXPECT_EQ(min, 8.0f);
        EXPECT_EQ(Seen(), expected);
        EXPECT_EQ(CurrentModel()->m_msrLow, 0x5555u);
        EXPECT_EQ(CurrentModel()->m_msrHigh, 0x6666u);
        CPURelease();
    }
}

TEST_F(Fam15hRatiosTest, ProgrammedMultiplierFollowsTheBoostStateCount) {
    // P-state n holds FID n, DID 0: multiplier 16 + n (FM2), half that (AM3).
    for (u32 n = 0; n < 8; ++n) {
        machine.SetMsr(kP0 + n, FidDid(n, 0), 0);
    }
    // FM2 uses the count in bits 4:2 as the P-state, but a register that is entirely zero stands
    // for a count of 2; 0x80 is not zero, so its count of 0 gives P-state 0. AM3 knows only
    // P-state 1 for counts below 2 and P-state 2 from there on. Without boost both take P-state 0,
    // and the 0x1C in the first row is never looked at.
    const struct {
        bool boost;
        u32 boostControl;
        u32 fm2PState;
        u32 am3PState;
    } rows[] = {
        {false, 0x1C, 0, 0},      {true, 0, 2, 1},       {true, 0x80, 0, 1},
        {true, 1u << 2, 1, 1},    {true, 2u << 2, 2, 2}, {true, 3u << 2, 3, 2},
        {true, 0xFFFFFFFF, 7, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.boostControl);
        SetBoost(row.boost);
        machine.SetPci(0, 0x18, 4, kBoostReg, row.boostControl);
        for (bool fm2 : {true, false}) {
            const u32 pstate = fm2 ? row.fm2PState : row.am3PState;
            std::vector<Access> expected;
            if (row.boost) {
                expected.push_back(BoostRead(row.boostControl));
            }
            expected.push_back(MsrRead(kP0 + pstate, FidDid(pstate, 0), 0));
            if (fm2) {
                Use<FM2APU>();
            } else {
                Use<AM3PlusCPU>();
            }
            float ratio = -5.0f;
            GetCPUsetMutilper(&ratio);
            // Each P-state register holds a different FID, so the ratio alone tells which one was
            // read: P-state 3 gives 19 for FM2.
            const float full = 16.0f + static_cast<float>(pstate);
            EXPECT_EQ(ratio, fm2 ? full : full / 2.0f);
            EXPECT_EQ(Seen(), expected);
            CPURelease();
        }
    }
}

// --- The no-change rule and refused ratios ---

using Setter = void (*)(float);
// Brings the three-argument export to the Setter signature, so that the refusal test can run it in
// one loop with the others.
void CallSetCPUMutilper(float ratio) {
    SetCPUMutilper(ratio, 1, 1);
}

TEST_F(Fam15hRatiosTest, NoChangeAndUnfittingRatiosTouchNothing) {
    // With boost reported and a count of 3, SetCPUMutilper would have a boost register to read.
    // The empty access list therefore shows that the ratio is refused before even that read.
    SetBoost(true);
    machine.SetPci(0, 0x18, 4, kBoostReg, 0x0C);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Setter setters[] = {CallSetCPUMutilper, SetPB0Ratio, SetPB1Ratio, SetPB2Ratio};
    // -1 asks for no change. The limits themselves are refused: FM2 takes ratios above 7.5 and
    // below 80, AM3 above 3.75 and below 40. NaN fails every ordered comparison, so a check
    // written as "too low or too high" would let it through. The huge values do not survive a
    // conversion to int: 2e9 still fits, but its double does not.
    const struct {
        bool fm2;
        float ratio;
    } rows[] = {
        {true, -1.0f},  {false, -1.0f}, {true, 7.5f}, {true, 80.0f}, {true, 0.0f},
        {true, -2.0f},  {true, nan},    {true, inf},  {true, -inf},  {true, 1e30f},
        {false, 3.75f}, {false, 40.0f}, {false, nan}, {false, -inf}, {false, 2e9f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ratio);
        for (Setter set : setters) {
            if (row.fm2) {
                Use<FM2APU>();
            } else {
                Use<AM3PlusCPU>();
            }
            set(row.ratio);
            EXPECT_TRUE(Seen().empty()) << machine.Dump();
            CPURelease();
        }
    }
}

// --- AM3PlusCPU setters ---

TEST_F(Fam15hRatiosTest, Am3PState0And1Encoding) {
    // From 8 up, DID is 0 and FID is the whole part of twice the ratio, less 16: 20.3 gives 40 -
    // 16 = 24. Below 8, DID is 1 and the ratio is taken four times: 5.1 gives 20 - 16 = 4.
    const struct {
        float ratio;
        u32 fid;
        u32 did;
    } rows[] = {
        {20.0f, 24, 0}, {7.75f, 15, 1}, {8.0f, 0, 0}, {39.5f, 63, 0},
        {4.0f, 0, 1},   {20.3f, 24, 0}, {5.1f, 4, 1}, {39.99f, 63, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ratio);
        for (u32 msr : {kP0, kP1}) {
            // All ones in the low half show that only bits 8:0 are replaced; the high half must be
            // written back as read.
            machine.SetMsr(msr, 0xFFFFFFFF, 0x12345678);
            Use<AM3PlusCPU>();
            (msr == kP0 ? SetPB0Ratio : SetPB1Ratio)(row.ratio);
            const u32 low = 0xFFFFFE00u | FidDid(row.fid, row.did);
            EXPECT_EQ(Seen(), (std::vector<Access>{MsrRead(msr, 0xFFFFFFFF, 0x12345678),
                                                   MsrWrite(msr, low, 0x12345678)}));
            // The scratch pair keeps the value read, not the one written.
            EXPECT_EQ(CurrentModel()->m_msrLow, 0xFFFFFFFFu);
            CPURelease();
        }
        // What was written reads back as the requested multiplier, down to
        // the field's steps.
        machine.SetMsr(kP0, 0, 0);
        Use<AM3PlusCPU>();
        SetPB0Ratio(row.ratio);
        // Without boost GetCPUsetMutilper reads P-state 0, the register that SetPB0Ratio has just
        // written.
        SetBoost(false);
        float back = 0;
        GetCPUsetMutilper(&back);
        // One FID step is worth a quarter with DID 1 and a half with DID 0, so 5.1 comes back as
        // 5.0 and 39.99 as 39.5.
        EXPECT_EQ(back,
                  row.did == 1 ? std::floor(row.ratio * 4) / 4 : std::floor(row.ratio * 2) / 2);
        CPURelease();
    }
}

TEST_F(Fam15hRatiosTest, Am3SetCPUMutilperBetweenTwoCommands) {
    // The first command's number is one more than the index of the target register: 1 for kP0, 2
    // for kP1, 3 for kP2. The register is rewritten only after it, and the closing command is 1
    // whatever the target was.
    const struct {
        bool boost;
        u32 boostControl;
        u32 before;
        u32 target;
    } rows[] = {
        {false, 0x1C, 1, kP0},   {true, 0, 2, kP1},       {true, 1u << 2, 2, kP1},
        {true, 2u << 2, 3, kP2}, {true, 7u << 2, 3, kP2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.boostControl);
        SetBoost(row.boost);
        machine.SetPci(0, 0x18, 4, kBoostReg, row.boostControl);
        // Ratio 20 is FID 24, DID 0. Clearing bits 8:0 of 0x0001F3C5 leaves 0x0001F200, and OR-ing
        // in 0x18 gives the expected 0x0001F218.
        machine.SetMsr(row.target, 0x0001F3C5, 0x80000000);
        Use<AM3PlusCPU>();
        SetCPUMutilper(20.0f, 0, 0);
        std::vector<Access> expected;
        if (row.boost) {
            expected.push_back(BoostRead(row.boostControl));
        }
        expected.insert(expected.end(),
                        {Command(row.before), MsrRead(row.target, 0x0001F3C5, 0x80000000),
                         MsrWrite(row.target, 0x0001F218, 0x80000000), Command(1)});
        EXPECT_EQ(Seen(), expected);
        CPURelease();
    }
}

TEST_F(Fam15hRatiosTest, Am3SetCPUMutilperBelowEight) {
    SetBoost(false);
    machine.SetMsr(kP0, 0, 0);
    Use<AM3PlusCPU>();
    SetCPUMutilper(7.75f, 0, 0);
    // Commands are MSR writes too, so this filter drops the register read but keeps the order of
    // command, new value, command.
    EXPECT_EQ(machine.AccessesOf(sim::Op::WriteMsr),
              (std::vector<Access>{Command(1), MsrWrite(kP0, FidDid(15, 1), 0), Command(1)}));
}

TEST_F(Fam15hRatiosTest, Am3HasNoPState2Setter) {
    machine.SetMsr(kP2, 0x55, 0);
    Use<AM3PlusCPU>();
    // 20 is a ratio that AM3 can encode, so the empty list comes from the missing setter and not
    // from the range check.
    SetPB2Ratio(20.0f);
    EXPECT_TRUE(Seen().empty());
}

// --- FM2APU setters ---

TEST_F(Fam15hRatiosTest, Fm2PState1EncodingAndSequence) {
    // From 16 up, FID is the whole ratio less 16 with DID 0; below that the ratio is doubled and
    // DID is 1, and 7.75 still lands on FID 0. The VID is chosen from the unrounded ratio: 79
    // equals P-state 1's code and takes 0x28, while 79.5 equals none, lies 43 whole steps above
    // P-state 0 and ends at 0. 36.7 is no whole step above 36 and keeps 0x30; 37 is one step above
    // and gives 0x30 - 3 = 0x2D.
    const struct {
        float ratio;
        u32 fid;
        u32 did;
        int vid; // -1: as read
    } rows[] = {
        {15.5f, 15, 1, -1}, {36.0f, 20, 0, 0x30}, {36.7f, 20, 0, 0x30}, {8.0f, 0, 1, -1},
        {7.75f, 0, 1, -1},  {16.0f, 0, 0, -1},    {79.0f, 63, 0, 0x28}, {79.5f, 63, 0, 0},
        {10.25f, 4, 1, -1}, {37.0f, 21, 0, 0x2D},
    };
    machine.SetCmos(0xAC, 0x14); // P-state 0: code 36
    machine.SetCmos(0xAD, 0x3F); // P-state 1: code 79
    // Bytes 0xBC and 0xBD hold the VID codes that belong to the ratio codes in 0xAC and 0xAD.
    machine.SetCmos(0xBC, 0x30);
    machine.SetCmos(0xBD, 0x28);
    // Bit 16 set in P-state 1 as read: OR-ed over, never cleared.
    const u32 p1Low = 0xFFFF81FF;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ratio);
        machine.SetMsr(kP1, p1Low, 0x11111111);
        // The two registers differ in their high halves, so the write shows whose high half it
        // carries.
        machine.SetMsr(kP0, 0x0, 0x22222222);
        Use<FM2APU>();
        SetPB1Ratio(row.ratio);
        u32 low = (p1Low & ~0x1FFu) | FidDid(row.fid, row.did);
        if (row.vid >= 0) {
            low = (low & ~0xFE00u) | (u32(row.vid) << 9);
        }
        EXPECT_EQ(Seen(),
                  (std::vector<Access>{CmosRead(0xAC, 0x14), CmosRead(0xAD, 0x3F),
                                       CmosRead(0xBC, 0x30), CmosRead(0xBD, 0x28),
                                       MsrRead(kP1, p1Low, 0x11111111), MsrRead(kP0, 0, 0x22222222),
                                       // P-state 0's high half; no P-state command.
                                       MsrWrite(kP1, low, 0x22222222)}));
        CPURelease();
    }
}

TEST_F(Fam15hRatiosTest, Fm2VidChoiceOfPState0) {
    const struct {
        float ratio;
        u32 fid;
        u32 did;
        int vid; // -1: as read
    } rows[] = {
        {38.0f, 22, 0, 0x2A},                       // two steps above code 36
        {38.9f, 22, 0, 0x2A}, {36.0f, 20, 0, 0x30}, // P-state 0's own code
        {37.0f, 21, 0, 0x2D}, {30.0f, 14, 0, -1},   // below, equal to none
        {79.0f, 63, 0, 0},                          // 43 steps: held at 0, not wrapped
    };
    // For P-state 0 only its own ratio and VID bytes are consulted; no other state can supply a
    // VID.
    machine.SetCmos(0xAC, 0x14);
    machine.SetCmos(0xBC, 0x30);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ratio);
        // VID field as read: 0xD5 in bits 16:9; bit 16 stays set.
        machine.SetMsr(kP0, (0xD5u << 9) | 0x1FF, 0x9);
        Use<FM2APU>();
        SetPB0Ratio(row.ratio);
        // 0xD5 << 9 is 0x1AA00 and includes bit 16. Replacing the VID clears bits 15:9 only, so
        // 0x10000 remains under the new code.
        const u32 vidBits = row.vid < 0 ? 0xD5u << 9 : (0x10000u | (u32(row.vid) << 9));
        EXPECT_EQ(Seen(),
                  (std::vector<Access>{CmosRead(0xAC, 0x14), CmosRead(0xBC, 0x30),
                                       MsrRead(kP0, (0xD5u << 9) | 0x1FF, 0x9),
                                       MsrWrite(kP0, vidBits | FidDid(row.fid, row.did), 0x9)}));
        CPURelease();
    }
}

TEST_F(Fam15hRatiosTest, Fm2VidChoiceIgnoresTheTopBitsOfRatioCodes) {
    // 0xD4 and 0xD2 are the codes 36 and 34: the two top bits do not count,
    // in the comparison nor as P-state 0's code in the step rule.
    machine.SetCmos(0xAC, 0xD4);
    machine.SetCmos(0xAD, 0xD2);
    machine.SetCmos(0xBC, 0x30);
    machine.SetCmos(0xBD, 0x34);
    // 34 equals P-state 1's code, 36 equals P-state 0's, and 37 is one step above 36: 0x30 - 3 =
    // 0x2D. If the top bits counted, 0xD4 would be far above all three ratios and nothing would
    // match.
    const struct {
        float ratio;
        u32 vid;
    } rows[] = {{34.0f, 0x34}, {36.0f, 0x30}, {37.0f, 0x2D}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ratio);
        machine.SetMsr(kP1, 0, 0);
        machine.SetMsr(kP0, 0, 0x7);
        Use<FM2APU>();
        SetPB1Ratio(row.ratio);
        const u32 fid = static_cast<u32>(row.ratio) - 16;
        EXPECT_EQ(Seen().back(), MsrWrite(kP1, (row.vid << 9) | fid, 0x7));
        CPURelease();
    }
}

TEST_F(Fam15hRatiosTest, Fm2VidFallbackOnlyOn0xFF) {
    machine.SetCmos(0xAC, 0x14);
    machine.SetCmos(0xCC, 0x2C);
    machine.SetMsr(kP0, 0, 0);

    // 0xFF marks the VID byte as unset and sends the read on to 0xCC, 0x10 further up.
    machine.SetCmos(0xBC, 0xFF);
    Use<FM2APU>();
    SetPB0Ratio(36.0f);
    EXPECT_EQ(Seen(),
              (std::vector<Access>{CmosRead(0xAC, 0x14), CmosRead(0xBC, 0xFF), CmosRead(0xCC, 0x2C),
                                   MsrRead(kP0, 0, 0), MsrWrite(kP0, (0x2Cu << 9) | 20, 0)}));
    CPURelease();

    // 0 is a valid VID code, so no fallback byte is read and the field is written as 0.
    machine.SetCmos(0xBC, 0x00);
    // The register would otherwise still hold the value written by the first case, and the
    // expected read of 0 would fail.
    machine.SetMsr(kP0, 0, 0);
    Use<FM2APU>();
    SetPB0Ratio(36.0f);
    EXPECT_EQ(Seen(), (std::vector<Access>{CmosRead(0xAC, 0x14), CmosRead(0xBC, 0x00),
                                           MsrRead(kP0, 0, 0), MsrWrite(kP0, 20, 0)}));
    CPURelease();

    // A fallback byte of 0xFF is used as it is.
    machine.SetCmos(0xBC, 0xFF);
    machine.SetCmos(0xCC, 0xFF);
    Use<FM2APU>();
    SetPB0Ratio(36.0f);
    EXPECT_EQ(Seen().back(), MsrWrite(kP0, (0xFFu << 9) | 20, 0));
}

TEST_F(Fam15hRatiosTest, Fm2PState2WithPState0HighHalfAndFirstMatchingVid) {
    machine.SetCmos(0xAC, 0x14); // 36
    machine.SetCmos(0xAD, 0x10); // 32
    machine.SetCmos(0xAE, 0x10); // 32
    machine.SetCmos(0xBC, 0x30);
    machine.SetCmos(0xBD, 0x38);
    machine.SetCmos(0xBE, 0xFF);
    machine.SetCmos(0xCE, 0x3A);
    // Each register gets its own low and high half. P-state 0 is read last, so its halves are the
    // ones found in the scratch pair, and its high half goes into the write.
    machine.SetMsr(kP2, 0x0, 0xDDDD);
    machine.SetMsr(kP1, 0x1, 0xEEEE);
    machine.SetMsr(kP0, 0x2, 0xFFFF);
    Use<FM2APU>();
    SetPB2Ratio(32.0f);
    // P-state 2 comes first in the list, so its VID (from the fallback) wins.
    EXPECT_EQ(Seen(), (std::vector<Access>{
                          CmosRead(0xAC, 0x14), CmosRead(0xAD, 0x10), CmosRead(0xAE, 0x10),
                          CmosRead(0xBC, 0x30), CmosRead(0xBD, 0x38), CmosRead(0xBE, 0xFF),
                          CmosRead(0xCE, 0x3A), MsrRead(kP2, 0, 0xDDDD), MsrRead(kP1, 1, 0xEEEE),
                          MsrRead(kP0, 2, 0xFFFF), MsrWrite(kP2, (0x3Au << 9) | 16, 0xFFFF)}));
    // The scratch pair holds the last read, not the value written.
    EXPECT_EQ(CurrentModel()->m_msrLow, 2u);
    EXPECT_EQ(CurrentModel()->m_msrHigh, 0xFFFFu);
    CPURelease();

    // Equal to P-state 1's code only: P-state 1's VID.
    machine.SetCmos(0xAE, 0x11);
    Use<FM2APU>();
    SetPB2Ratio(32.0f);
    // P-state 2's register still holds 0x3A from the first write. OR-ing 0x38 over it without
    // clearing the field would leave 0x3A.
    EXPECT_EQ(Seen().back(), MsrWrite(kP2, (0x38u << 9) | 16, 0xFFFF));
}

TEST_F(Fam15hRatiosTest, Fm2SetCPUMutilperByBoostStateCount) {
    // Ratio codes: boost 40, P0 36, P1 34, P2 33; VID codes 0x10, 0x30, 0x34, 0x38.
    machine.SetCmos(0xAA, 0x18);
    machine.SetCmos(0xAC, 0x14);
    machine.SetCmos(0xAD, 0x12);
    machine.SetCmos(0xAE, 0x11);
    machine.SetCmos(0xBA, 0x10);
    machine.SetCmos(0xBC, 0x30);
    machine.SetCmos(0xBD, 0x34);
    machine.SetCmos(0xBE, 0x38);
    // The count chooses the target register and the states whose codes are compared. A register of
    // 0 again counts as 2, while 0x80 and 0x81 count 0. 38 equals no code but is two steps above
    // P-state 0's 36, so it gives 0x30 - 6 = 0x2A; 33 with a count of 2 is below 36, equals none
    // and leaves the VID as read.
    const struct {
        bool boost;
        u32 boostControl;
        float ratio;
        u32 target;
        std::vector<u32> extraReads; // after the target and P-state 0
        int vid;                     // -1: as read
    } rows[] = {
        // P-state 2's code 33 is compared only from a count of 3.
        {true, 2u << 2, 33.0f, 2, {1}, -1},
        {true, 3u << 2, 33.0f, 3, {1, 2}, 0x38},
        {true, 7u << 2, 40.0f, 7, {1, 2}, 0x10},
        {true, 2u << 2, 34.0f, 2, {1}, 0x34},
        {true, 0, 34.0f, 2, {1}, 0x34},
        {false, 0, 34.0f, 0, {1}, 0x34},
        // A count of 1 compares the boost state and P-state 0 only.
        {true, 1u << 2, 34.0f, 1, {}, -1},
        {true, 1u << 2, 40.0f, 1, {}, 0x10},
        {true, 1u << 2, 38.0f, 1, {}, 0x2A},
        // No boost state counted in a programmed register: the VID stays.
        {true, 0x80, 40.0f, 0, {}, -1},
        {true, 0x81, 38.0f, 0, {}, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.boostControl << " " << row.ratio);
        for (u32 n = 0; n < 8; ++n) {
            // The VID field is 0 as read, so an unchanged VID appears as 0 in the write. The high
            // halves differ by P-state to reveal which register supplied the written one.
            machine.SetMsr(kP0 + n, 0x100 + n, 0xA000 + n);
        }
        SetBoost(row.boost);
        machine.SetPci(0, 0x18, 4, kBoostReg, row.boostControl);
        Use<FM2APU>();
        SetCPUMutilper(row.ratio, 0, 0);
        std::vector<Access> expected;
        if (row.boost) {
            expected.push_back(BoostRead(row.boostControl));
            // Bits 7 and 0 are cleared and the register written back before any firmware byte is
            // read.
            expected.push_back(PciWrite(0, 0x18, 4, kBoostReg, row.boostControl & 0xFFFFFF7E));
        }
        // All eight bytes are read whatever the count is, ratio codes first and then VID codes;
        // the count only limits which of them are compared.
        const u8 bytes[][2] = {{0xAA, 0x18}, {0xAC, 0x14}, {0xAD, 0x12}, {0xAE, 0x11},
                               {0xBA, 0x10}, {0xBC, 0x30}, {0xBD, 0x34}, {0xBE, 0x38}};
        for (const auto& b : bytes) {
            expected.push_back(CmosRead(b[0], b[1]));
        }
        expected.push_back(MsrRead(kP0 + row.target, 0x100 + row.target, 0xA000 + row.target));
        // P-state 0 is read even when it is the target, so its register then appears twice in a
        // row.
        expected.push_back(MsrRead(kP0, 0x100, 0xA000));
        // The written high half is that of the last register read: P-state 0's if there are no
        // extra reads, otherwise that of the last one in extraReads.
        u32 lastHigh = 0xA000;
        for (u32 p : row.extraReads) {
            expected.push_back(MsrRead(kP0 + p, 0x100 + p, 0xA000 + p));
            lastHigh = 0xA000 + p;
        }
        const u32 fid = static_cast<u32>(row.ratio) - 16;
        const u32 vidBits = row.vid < 0 ? 0 : u32(row.vid) << 9;
        expected.push_back(MsrWrite(kP0 + row.target, vidBits | fid, lastHigh));
        // The only command of the sequence comes at the end; unlike AM3PlusCPU, this class issues
        // none before the register write.
        expected.push_back(Command(1));
        EXPECT_EQ(Seen(), expected);
        CPURelease();
    }
}

} // namespace
