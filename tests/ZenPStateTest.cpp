// Zen P-state ratios of the AM4, AM5 and Threadripper models, through the
// exports: the multiplier conversions, the firmware ranges, the encodings of
// a requested multiplier, the register, merge and SMN write paths, and the
// P-state command sequence with its pause.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "amd/AM4APU.h"
#include "amd/AM5APU.h"
#include "amd/SP3r2.h"
#include "amd/SP3r3.h"
#include "support/LibraryFixture.h"

using namespace testing_support;
using sim::Access;

namespace {

// CPUID leaf-1 signatures and the code names they stand for.
constexpr u32 kMatisse = 0x00870F10;
constexpr u32 kRavenRidge = 0x00810F10;
constexpr u32 kPicasso = 0x00810F81;
constexpr u32 kBristolRidge = 0x00660F51;
constexpr u32 kRaphael = 0x00A60F12;
constexpr u32 kGranite = 0x00B40F40;
constexpr u32 kThreadripper = 0x00800F82;
constexpr u32 kCastlePeak = 0x00830F10;

// The register that takes the P-state command: 0 is written before the current multiplier is read,
// and 1 followed by 0 after a P-state register has been changed.
constexpr u32 kControl = 0xC0010062;
// P-state n is found at this address plus n, which the Bristol Ridge test uses to pick its
// register.
constexpr u32 kPState0 = 0xC0010064;
constexpr u32 kPState1 = 0xC0010065;
constexpr u32 kPState2 = 0xC0010066;
constexpr u32 kCofvid = 0xC0010071;
constexpr u32 kStatus = 0xC0010293;

// Compares floats by their bit pattern, so a difference in the last place counts: 0x42051C64 and
// 0x42051C65 are different results here.
u32 Bits(float value) {
    return std::bit_cast<u32>(value);
}

// FID in bits 7:0 and DFS from bit 8 up. The multiplier is FID x 2 / DFS, so ZenLow(144, 8) =
// 0x890 stands for 36. A FID above 255 would spill into the DFS, so callers must pass codes that
// fit.
u32 ZenLow(u32 fid, u32 dfs) {
    return (dfs << 8) | fid;
}

// The three accesses of one SMN read-modify-write.
std::vector<Access> SmnWrite(u32 address, u32 before, u32 after) {
    // The address goes into register 0xB8 and selects the word that 0xBC then reads and writes. It
    // has to come first, and it stays selected, so the write back needs no second address.
    return {sim::PciWrite(0, 0, 0, 0xB8, address), sim::PciRead(0, 0, 0, 0xBC, before),
            sim::PciWrite(0, 0, 0, 0xBC, after)};
}

void Append(std::vector<Access>& into, const std::vector<Access>& more) {
    into.insert(into.end(), more.begin(), more.end());
}

// The low words of P-states 0, 1 and 2 in SMN space. The high word of each lies 4 bytes further
// on.
constexpr u32 kPStateWords[3] = {0x5A820, 0x5A828, 0x5A830};

class ZenPStateTest : public LibraryFixture {
protected:
    // Shuts down what CPUInitialization in Use has started.
    void TearDown() override { CPURelease(); }

    // Places a model of class Model, built over a processor with this leaf-1
    // signature, as the library's model object.
    template <class Model> Model& Use(u32 signature) {
        // The signature has to be in place before the library starts and the model is built, since
        // the code name is derived from it.
        os.SetCpuid(1, 0, {signature, 0, 0, 0});
        EXPECT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        auto* model = new Model(machine.Table());
        InstallModel(model);
        // Start-up and the constructor may touch the hardware too; clearing both logs here lets
        // the tests compare complete access lists with the exported call alone.
        machine.ClearAccesses();
        os.ClearCalls();
        return *model;
    }

    // The four models over a processor that none of their code-name tests
    // picks out.
    enum Kind { AM4, AM5, TR2, TR3 };
    // Pairs each model class with a fitting signature, so that a test can run the same steps over
    // several models in a loop.
    CPU& Use(Kind kind) {
        switch (kind) {
        case AM4:
            return Use<AM4APU>(kMatisse);
        case AM5:
            return Use<AM5APU>(kRaphael);
        case TR2:
            return Use<SP3r2>(kThreadripper);
        default:
            return Use<SP3r3>(kCastlePeak);
        }
    }

    // Records the virtual time of every access from here on.
    void Clock() {
        // The hook stays installed and m_times keeps growing until a test resets them. The
        // recorded times show where in a sequence the pause falls, which the list of accesses
        // cannot.
        machine.SetHook([this](const Access&) { m_times.push_back(os.VirtualTimeMs()); });
    }

    // Fills the six SMN words with values whose kept bits show.
    void FillSmn() {
        // The low words start as all ones so that the kept upper bits stand out, and the high
        // words have bit 31 clear so that setting it is visible.
        for (u32 word : kPStateWords) {
            machine.SetSmn(0, word, 0xFFFFFFFF);
            machine.SetSmn(0, word + 4, 0x00001234);
        }
    }

    // The accesses of the SMN path for `word`, after FillSmn.
    static std::vector<Access> SmnPath(u32 word) {
        // For each P-state the low word keeps bits 31:22 and takes the new value in bits 21:0,
        // then the high word gets bit 31 set with the rest unchanged. The argument must therefore
        // fit in 22 bits.
        std::vector<Access> expected;
        for (u32 address : kPStateWords) {
            Append(expected, SmnWrite(address, 0xFFFFFFFF, 0xFFC00000 | word));
            Append(expected, SmnWrite(address + 4, 0x00001234, 0x80001234));
        }
        return expected;
    }

    // The accesses of a register or merge write of `msr`, then the command
    // sequence.
    static std::vector<Access> RegisterPath(u32 msr, u32 oldLow, u32 oldHigh, u32 newLow) {
        // The old value is read first because its high half is written back unchanged. The pause
        // between the two commands is no access, so it does not appear here; tests that care about
        // it use Clock or the Sleep log.
        return {sim::MsrRead(msr, oldLow, oldHigh), sim::MsrWrite(msr, newLow, oldHigh),
                sim::MsrWrite(kControl, 1, 0), sim::MsrWrite(kControl, 0, 0)};
    }

    std::vector<uint64_t> m_times;
};

// --- Reading ---------------------------------------------------------------

TEST_F(ZenPStateTest, CurrentMultiplierGivesCommandZeroThenReadsTheStatus) {
    // For the cases with a divisor, the first form is FID x 2 / DFS plus 0.005 and the second
    // leaves out the 0.005. FID 183 with DFS 11 gives 33.2727 in the plain form and 33.2777 in the
    // other. Without a divisor both are 0, with no 0.005 added.
    struct Case {
        const char* name;
        u32 low;
        u32 statusForm; // AM4APU (Zen), SP3r2, SP3r3
        u32 plainForm;  // AM5APU (not Granite)
    };
    const Case cases[] = {
        {"FID 144 DFS 8", ZenLow(144, 8), Bits(36.005f), Bits(36.0f)},
        {"FID 140 DFS 10", ZenLow(140, 10), Bits(28.005f), Bits(28.0f)},
        {"FID 183 DFS 11, each step a float", ZenLow(183, 11), 0x42051C64, 0x42051746},
        {"FID 13 DFS 51, the quotient a float", ZenLow(13, 51), 0x3F03CA31, 0x3F028283},
        {"bits above the DFS do not count", 0xFFFFC000 | ZenLow(144, 8), Bits(36.005f),
         Bits(36.0f)},
        {"DFS 0 gives no multiplier", ZenLow(144, 0), Bits(0.0f), Bits(0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Kind kind : {AM4, TR2, TR3, AM5}) {
            CPU& cpu = Use(kind);
            machine.SetMsr(kStatus, c.low, 0xFFFFFFFF);
            // A marker in the object's field, checked at the end: a read of the multiplier must
            // not disturb what a setter has stored there.
            cpu.m_msrLow = 0xAAAA;
            machine.ClearAccesses();
            // An impossible multiplier, so that an expected 0 proves the export wrote its result.
            float ratio = -5.0f;
            GetCPUMutilper(&ratio);
            EXPECT_EQ(Bits(ratio), kind == AM5 ? c.plainForm : c.statusForm)
                << "model " << kind << ": " << ratio;
            // Command 0 has to precede the status read. The high half is all ones in every case
            // and has no effect on the ratio.
            const std::vector<Access> expected{sim::MsrWrite(kControl, 0, 0),
                                               sim::MsrRead(kStatus, c.low, 0xFFFFFFFF)};
            EXPECT_EQ(machine.Accesses(), expected) << machine.Dump();
            EXPECT_EQ(cpu.m_msrLow, 0xAAAAu);
        }
    }
}

TEST_F(ZenPStateTest, ProgrammedMultiplierReadsPStateZeroInTheDoubleForm) {
    const struct {
        // This form computes in double and rounds to float once, so FID 183 with DFS 11 ends one
        // unit in the last place above the status form. FID 144 with DFS 8 gives exactly 36, while
        // DFS 9 gives 32 plus the 0.005.
        const char* name;
        u32 low;
        u32 expected;
    } cases[] = {
        {"FID 144 DFS 8 is exact", ZenLow(144, 8), Bits(36.0f)},
        {"FID 140 DFS 10", ZenLow(140, 10), Bits(28.005f)},
        {"FID 144 DFS 9 takes the general formula", ZenLow(144, 9), Bits(32.005f)},
        {"FID 183 DFS 11, rounded once", ZenLow(183, 11), 0x42051C65},
        {"the VID code does not count", (0x55u << 14) | ZenLow(144, 8), Bits(36.0f)},
        {"DFS 0 gives no multiplier", ZenLow(144, 0), Bits(0.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Kind kind : {AM4, AM5, TR2, TR3}) {
            CPU& cpu = Use(kind);
            machine.SetMsr(kPState0, c.low, 0x12345678);
            // Set to a different multiplier, 100 x 2 / 8 = 25, so that reading the status instead
            // of P-state 0 would show.
            machine.SetMsr(kStatus, ZenLow(100, 8), 0);
            cpu.m_msrHigh = 0xBBBB;
            machine.ClearAccesses();
            float ratio = -5.0f;
            GetCPUsetMutilper(&ratio);
            EXPECT_EQ(Bits(ratio), c.expected) << "model " << kind << ": " << ratio;
            // A single read and no command: unlike the current multiplier, this request leaves the
            // processor's P-state alone.
            EXPECT_EQ(machine.Accesses(),
                      std::vector<Access>{sim::MsrRead(kPState0, c.low, 0x12345678)});
            EXPECT_EQ(cpu.m_msrHigh, 0xBBBBu);
        }
    }
}

TEST_F(ZenPStateTest, RangesOfAm4AndAm5ReadNothing) {
    for (Kind kind : {AM4, AM5}) {
        Use(kind);
        // The firmware byte that sets the Bristol Ridge maximum. These two models must ignore it,
        // and the empty access list proves that it is not even read.
        machine.SetCmos(0xAA, 0x5C);
        float max = 0, min = 0;
        GetCPUMaxMinRatio(&max, &min);
        EXPECT_EQ(max, kind == AM4 ? 63.75f : 80.0f);
        EXPECT_EQ(min, 8.0f);
        EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
    }
}

TEST_F(ZenPStateTest, ThreadripperRangeRoundsTheFirmwareCodesToHundredths) {
    // A fallback byte is read only when its primary byte is 0, and the FID is settled before the
    // DFS. The reads list fixes both the choice and the order; most unused fallbacks hold a 7 that
    // would change the result if taken.
    struct Case {
        const char* name;
        u8 fid, fidFallback, dfs, dfsFallback;
        float min;
        std::vector<Access> reads;
    };
    // The 0.005 is added before rounding to hundredths. FID 140 with DFS 10 gives 28.005 and ends
    // as 28.00, while FID 183 with DFS 11 gives 33.2777 and ends as 33.28, where the bare quotient
    // would have given 33.27.
    const Case cases[] = {
        {"28.005 prints as 28.00",
         140,
         7,
         10,
         7,
         28.0f,
         {sim::CmosRead(0xAC, 140), sim::CmosRead(0xBC, 10)}},
        {"FID from the fallback byte",
         0,
         141,
         10,
         7,
         28.2f,
         {sim::CmosRead(0xAC, 0), sim::CmosRead(0xA5, 141), sim::CmosRead(0xBC, 10)}},
        {"DFS from the fallback byte",
         144,
         7,
         0,
         8,
         36.0f,
         {sim::CmosRead(0xAC, 144), sim::CmosRead(0xBC, 0), sim::CmosRead(0xB5, 8)}},
        {"FID 183 DFS 11 rounds up",
         183,
         0,
         11,
         0,
         33.28f,
         {sim::CmosRead(0xAC, 183), sim::CmosRead(0xBC, 11)}},
        {"all four bytes 0: no divisor, no multiplier",
         0,
         0,
         0,
         0,
         0.0f,
         {sim::CmosRead(0xAC, 0), sim::CmosRead(0xA5, 0), sim::CmosRead(0xBC, 0),
          sim::CmosRead(0xB5, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Kind kind : {TR2, TR3}) {
            Use(kind);
            machine.SetCmos(0xAC, c.fid);
            machine.SetCmos(0xA5, c.fidFallback);
            machine.SetCmos(0xBC, c.dfs);
            machine.SetCmos(0xB5, c.dfsFallback);
            // The minimum starts at -1 so that the 0 expected for missing codes is seen to be
            // written.
            float max = 0, min = -1;
            GetCPUMaxMinRatio(&max, &min);
            EXPECT_EQ(max, 63.75f);
            EXPECT_EQ(Bits(min), Bits(c.min)) << min;
            EXPECT_EQ(machine.Accesses(), c.reads) << machine.Dump();
        }
    }
}

// --- Setting -----------------------------------------------------------------

TEST_F(ZenPStateTest, MinusOneChangesNothingInAnyModel) {
    const u32 signatures[] = {kMatisse, kRavenRidge, kBristolRidge, kRaphael, kGranite};
    // Runs 0 to 2 are AM4APU, 3 and 4 AM5APU, 5 SP3r2 and 6 SP3r3, so each code-name path with its
    // own encoding is covered.
    for (int model = 0; model < 7; ++model) {
        SCOPED_TRACE(model);
        if (model < 3) {
            Use<AM4APU>(signatures[model]);
        } else if (model < 5) {
            Use<AM5APU>(signatures[model]);
        } else if (model == 5) {
            Use<SP3r2>(kThreadripper);
        } else {
            Use<SP3r3>(kCastlePeak);
        }
        machine.SetCmos(0xCA, 0x50);
        for (u8 altPath : {0, 1}) {
            SetCPUMutilper(-1.0f, altPath, 0);
        }
        SetPB0Ratio(-1.0f);
        SetPB1Ratio(-1.0f);
        SetPB2Ratio(-1.0f);
        // The value -1 is recognised before anything else happens: even the firmware VID byte
        // stays unread, and no command or pause follows.
        EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
        EXPECT_TRUE(os.CallsStartingWith("Sleep").empty());
    }
}

TEST_F(ZenPStateTest, Am4RegisterPathWritesPStateZeroThenCommandsOneAndZero) {
    CPU& cpu = Use(AM4);
    machine.SetCmos(0xCA, 0x50);
    // All ones in the old low half show that this path replaces it completely, while the high half
    // must come back as it was read.
    machine.SetMsr(kPState0, 0xFFFFFFFF, 0x12345678);
    Clock();
    SetCPUMutilper(36.0f, 0, 0);
    // No VID code on this path: the low half holds the FID and DFS alone.
    EXPECT_EQ(machine.Accesses(), RegisterPath(kPState0, 0xFFFFFFFF, 0x12345678, 0x890))
        << machine.Dump();
    // The read, the register write and command 1 happen at time 0. Command 0 follows only after
    // the 100 ms pause.
    EXPECT_EQ(m_times, (std::vector<uint64_t>{0, 0, 0, 100}));
    EXPECT_EQ(os.CallsStartingWith("Sleep"), std::vector<std::string>{"Sleep(100)"});
    // The object's fields hold the register as it was read before the change, not the value
    // written.
    EXPECT_EQ(cpu.m_msrLow, 0xFFFFFFFFu);
    EXPECT_EQ(cpu.m_msrHigh, 0x12345678u);
}

TEST_F(ZenPStateTest, Am4SmnPathWritesTheWordWithTheCappedVidIntoAllThreePStates) {
    CPU& cpu = Use(AM4);
    // The SMN path works without the object's register fields, so this marker has to survive.
    cpu.m_msrLow = 0xAAAA;
    machine.SetCmos(0xCA, 0x50);
    FillSmn();
    SetCPUMutilper(36.0f, 1, 0);
    // 36.0 caps the VID code at 54, below the firmware's 0x50 = 80. The byte is read once, before
    // the first SMN access, and the same word serves all three P-states.
    std::vector<Access> expected{sim::CmosRead(0xCA, 0x50)};
    Append(expected, SmnPath(0xD8890)); // 0x890 + (54 << 14)
    EXPECT_EQ(machine.Accesses(), expected) << machine.Dump();
    EXPECT_TRUE(os.CallsStartingWith("Sleep").empty());
    EXPECT_EQ(cpu.m_msrLow, 0xAAAAu);
}

TEST_F(ZenPStateTest, VidCodeFollowsTheFirmwareByteAndTheCapTable) {
    struct Case {
        float ratio;
        u8 vid, vidFallback;
        u32 expectedVid;
    };
    // The code used is the smaller of the firmware byte and a cap chosen by the whole part of the
    // ratio: 35.9 takes the cap of 35, which is 60, and 40.7 that of 40, which is 30. At 34.9 no
    // cap applies, so 0x50 and even 0xFF pass through. From 45 on the expected code is 0. At 38 a
    // firmware code of 0x20 is already below the cap and stays.
    const Case cases[] = {
        {34.9f, 0x50, 0, 0x50}, {35.0f, 0x50, 0, 60},   {35.9f, 0x50, 0, 60}, {36.0f, 0x50, 0, 54},
        {40.7f, 0x50, 0, 30},   {44.5f, 0x50, 0, 6},    {45.0f, 0x50, 0, 0},  {45.5f, 0x50, 0, 0},
        {46.0f, 0x50, 0, 0},    {38.0f, 0x20, 0, 0x20}, {38.0f, 0, 0x20, 32}, {38.0f, 0, 0, 0},
        {36.0f, 0xFF, 0, 54},   {30.0f, 0xFF, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " vid " << int(c.vid));
        Use(AM4);
        machine.SetCmos(0xCA, c.vid);
        machine.SetCmos(0xC5, c.vidFallback);
        FillSmn();
        SetCPUMutilper(c.ratio, 1, 0);
        const std::vector<Access> writes = machine.AccessesOf(sim::Op::WritePciConfig);
        // Three P-states with two words each, and for each word one address write and one data
        // write.
        ASSERT_EQ(writes.size(), 12u);
        // Entry 0 is the address and entry 1 the data of P-state 0's low word. The mask removes
        // the kept upper bits, which FillSmn has set to ones.
        const u32 word = writes[1].low & 0x3FFFFF;
        EXPECT_EQ(word >> 14, c.expectedVid);
        // The fallback byte is consulted only when the first one is 0.
        EXPECT_EQ(machine.AccessesOf(sim::Op::ReadIndexedByte).size(), c.vid == 0 ? 2u : 1u);
    }
}

TEST_F(ZenPStateTest, DivisorSearchPicksTheSmallestEvenDfsAndRoundsTheFid) {
    // The trial FID is ratio x DFS / 2, with DFS going up from 8 in steps of 2 until the FID
    // reaches 120. For 29.75, DFS 8 gives 119, which is too low, and DFS 10 gives 148.75, rounded
    // to 149. At 30.0 DFS 8 gives exactly 120 and is accepted. For 3.9 the search goes up to the
    // last divisor: 3.9 x 31 = 120.9, so 121.
    const struct {
        float ratio;
        u32 dfs, fid;
    } cases[] = {
        {63.75f, 8, 255}, {45.0f, 8, 180},  {36.0f, 8, 144},  {30.0f, 8, 120}, {29.75f, 10, 149},
        {25.5f, 10, 128}, {20.0f, 12, 120}, {10.0f, 24, 120}, {4.0f, 60, 120}, {3.9f, 62, 121},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        for (Kind kind : {AM4, AM5}) {
            Use(kind);
            // Bits 21:14 are set beforehand and must be gone afterwards, since this path writes
            // FID and DFS alone. The different high halves show that each register gets its own
            // back.
            machine.SetMsr(kPState1, 0x003FC000, 7);
            machine.SetMsr(kPState2, 0x003FC000, 9);
            SetPB1Ratio(c.ratio);
            SetPB2Ratio(c.ratio);
            std::vector<Access> expected =
                RegisterPath(kPState1, 0x003FC000, 7, ZenLow(c.fid, c.dfs));
            Append(expected, RegisterPath(kPState2, 0x003FC000, 9, ZenLow(c.fid, c.dfs)));
            EXPECT_EQ(machine.Accesses(), expected) << machine.Dump();
        }
    }
}

TEST_F(ZenPStateTest, CodesThatDoNotFitTheirFieldsWriteNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The divisor search: no even DFS up to 62 reaches a trial FID of 120,
    // or the FID passes 255.
    const float searched[] = {0.0f, -0.5f, -2.0f, nan, -inf, inf, 1e-30f, 3.8f, 63.875f, 100.0f};
    // 3.8 reaches just 117.8 with the largest divisor, 62. In the other direction 63.875 x 4 =
    // 255.5 rounds to 256, one more than the field holds.
    for (float ratio : searched) {
        SCOPED_TRACE(ratio);
        for (Kind kind : {AM4, AM5}) {
            Use(kind);
            machine.SetCmos(0xCA, 0x50);
            for (u8 altPath : {0, 1}) {
                SetCPUMutilper(ratio, altPath, 0);
            }
            SetPB1Ratio(ratio);
            SetPB2Ratio(ratio);
            // The codes are checked before any access, so a refused ratio costs neither the read
            // of the firmware byte nor the pause.
            EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
            EXPECT_EQ(os.VirtualTimeMs(), 0u);
        }
    }
    // FID = ratio * 4 and the merge FID: negative, NaN, infinite, above 255.
    const float direct[] = {-0.5f, -2.0f, nan, inf, -inf, 64.0f, 1e9f};
    // These two models have no divisor search, so the limit is simply four times the ratio: 64.0
    // would need FID 256.
    for (float ratio : direct) {
        SCOPED_TRACE(ratio);
        for (Kind kind : {TR2, TR3}) {
            Use(kind);
            machine.SetCmos(0xCA, 0x50);
            for (u8 altPath : {0, 1}) {
                SetCPUMutilper(ratio, altPath, 0);
            }
            SetPB1Ratio(ratio);
            SetPB2Ratio(ratio);
            EXPECT_TRUE(machine.Accesses().empty()) << machine.Dump();
        }
    }
}

TEST_F(ZenPStateTest, ThreadripperWritesFourTimesTheRatioWithDfsEight) {
    Use(TR2);
    machine.SetMsr(kPState0, 0xFFFFFFFF, 0xCAFE);
    // 36.6 x 4 = 146.4 is cut to 146 = 0x92, and DFS 8 makes the word 0x892. The last argument is
    // 9 here and 0 in the other calls, and it leaves no trace in the accesses.
    SetCPUMutilper(36.6f, 0, 9);
    EXPECT_EQ(machine.Accesses(), RegisterPath(kPState0, 0xFFFFFFFF, 0xCAFE, 0x892))
        << machine.Dump();

    Use(TR2);
    machine.SetCmos(0xCA, 0x50);
    FillSmn();
    SetCPUMutilper(36.6f, 1, 0);
    std::vector<Access> expected{sim::CmosRead(0xCA, 0x50)};
    // The VID cap works as on AM4: 36.6 counts as 36 and gives 54, below the firmware's 0x50.
    Append(expected, SmnPath(0x892 + (54u << 14)));
    EXPECT_EQ(machine.Accesses(), expected) << machine.Dump();

    // 63.9 truncates to FID 255 and 0.25 to FID 1, the smallest code.
    Use(TR2);
    SetCPUMutilper(63.9f, 0, 0);
    SetCPUMutilper(0.25f, 0, 0);
    const std::vector<Access> writes = machine.AccessesOf(sim::Op::WriteMsr);
    // Two calls with three register writes each: the P-state, command 1 and command 0. Indices 0
    // and 3 are therefore the P-state writes.
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[0].low, 0x8FFu);
    EXPECT_EQ(writes[3].low, 0x801u);
}

TEST_F(ZenPStateTest, MergePathKeepsTheUpperBitsAndForcesDfsEight) {
    // SP3r3's multiplier ignores altPath; P-states 1 and 2 of both models
    // merge the same way.
    const struct {
        Kind kind;
        // Wraps exports with different parameter lists into one signature so that the same loop
        // can drive them.
        void (*set)(float);
        u32 msr;
    } rows[] = {
        {TR3, [](float r) { SetCPUMutilper(r, 1, 0); }, kPState0},
        {TR2, [](float r) { SetPB1Ratio(r); }, kPState1},
        {TR2, [](float r) { SetPB2Ratio(r); }, kPState2},
        {TR3, [](float r) { SetPB1Ratio(r); }, kPState1},
        {TR3, [](float r) { SetPB2Ratio(r); }, kPState2},
    };
    // Bits 31:14 keep their old content and bits 13:0 are replaced. In the third case the old DFS
    // of 10 gives way to 8, and 36.6 is cut to FID 146. In the last one bit 14 survives next to
    // the new 0x801.
    const struct {
        float ratio;
        u32 oldLow, newLow;
    } cases[] = {
        {36.0f, 0xFFFFFFFF, 0xFFFFC890},
        {36.0f, 0x00000000, 0x00000890},
        {36.6f, 0x00D4C000 | ZenLow(100, 10), 0x00D4C000 | 0x892},
        {63.99f, 0x12340000, 0x12340000 | 0x8FF},
        {0.25f, 0x00004000, 0x00004801},
    };
    for (const auto& row : rows) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << row.msr << " " << c.ratio);
            CPU& cpu = Use(row.kind);
            FillSmn();
            machine.SetMsr(row.msr, c.oldLow, 0xDEADBEEF);
            Clock();
            row.set(c.ratio);
            EXPECT_EQ(machine.Accesses(), RegisterPath(row.msr, c.oldLow, 0xDEADBEEF, c.newLow))
                << machine.Dump();
            EXPECT_EQ(m_times.back() - m_times.front(), 100u);
            // As on the register path, the object ends up with the value read before the merge.
            EXPECT_EQ(cpu.m_msrLow, c.oldLow);
            EXPECT_EQ(cpu.m_msrHigh, 0xDEADBEEFu);
            // Has to happen before the next case: the hook would otherwise also record the
            // accesses of the next Use, and front() would still be a time from an earlier case.
            machine.SetHook(nullptr);
            m_times.clear();
        }
    }
}

TEST_F(ZenPStateTest, Am5OutsideGraniteSearchesTheDivisorOnBothPaths) {
    Use(AM5);
    machine.SetMsr(kPState0, 0x00FFC000, 1);
    // 29.75 needs DFS 10 here as on AM4, and the old bits above the DFS are not carried over.
    SetCPUMutilper(29.75f, 0, 0);
    EXPECT_EQ(machine.Accesses(), RegisterPath(kPState0, 0x00FFC000, 1, ZenLow(149, 10)));

    Use(AM5);
    machine.SetCmos(0xCA, 0);
    machine.SetCmos(0xC5, 0x40);
    FillSmn();
    SetCPUMutilper(40.0f, 1, 0);
    std::vector<Access> expected{sim::CmosRead(0xCA, 0), sim::CmosRead(0xC5, 0x40)};
    // 40.0 x 8 / 2 gives FID 160 with DFS 8. The first firmware byte is 0, so the second supplies
    // 0x40 = 64, which the cap for 40 lowers to 30.
    Append(expected, SmnPath(ZenLow(160, 8) + (30u << 14)));
    EXPECT_EQ(machine.Accesses(), expected) << machine.Dump();
}

// --- The code-name paths ----------------------------------------------------

TEST_F(ZenPStateTest, BristolRidgeRangeFollowsTheFirmwareCodeAndTheMaximumField) {
    // With a non-zero maximum field the limit comes from the firmware code: the fallback 0xE0
    // gives (0xE0 & 0x3F) + 16 = 48. A field of 0 gives 63 whatever the code says; the fourth case
    // sets all the other bits to prove that they play no part.
    const struct {
        u8 code, fallback;
        u32 cofvidHigh;
        float max;
    } cases[] = {
        {0x5C, 0, 1u << 17, 44.0f}, // ratio code (0x5C & 0x3F) + 16
        {0x5C, 0, 0, 63.0f},        // maximum-frequency field 0
        {0x5C, 0, 0x3Fu << 17, 44.0f}, {0x5C, 0, ~(0x3Fu << 17), 63.0f}, // only bits 22:17 count
        {0, 0xE0, 1u << 20, 48.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.cofvidHigh);
        CPU& cpu = Use<AM4APU>(kBristolRidge);
        cpu.m_msrHigh = 0xBBBB;
        machine.SetCmos(0xAA, c.code);
        machine.SetCmos(0xA5, c.fallback);
        machine.SetMsr(kCofvid, 0x1FF, c.cofvidHigh);
        float max = 0, min = 0;
        GetCPUMaxMinRatio(&max, &min);
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(min, 8.0f);
        ASSERT_FALSE(machine.Accesses().empty());
        // The register is read before the firmware byte, and the byte is read even where the
        // maximum field is 0 and the result no longer depends on it.
        EXPECT_EQ(machine.Accesses()[0], sim::MsrRead(kCofvid, 0x1FF, c.cofvidHigh));
        EXPECT_EQ(machine.Accesses()[1], sim::CmosRead(0xAA, c.code));
        EXPECT_EQ(cpu.m_msrHigh, 0xBBBBu);
    }
}

TEST_F(ZenPStateTest, BristolRidgeCurrentMultiplierReadsTheCofvidStatus) {
    // The ratio is (bits 5:0 + 16) divided by 2 to the power of bits 8:6: 0x0B with a divider code
    // of 2 gives 27 / 4 = 6.75. An all-zero low half is therefore 16 and not 0.
    const struct {
        u32 low;
        float ratio;
    } cases[] = {
        {0x0E, 30.0f},
        {0x10 | (1u << 6), 16.0f},
        {0x0B | (2u << 6), 6.75f},
        {0, 16.0f},
    };
    for (const auto& c : cases) {
        Use<AM4APU>(kBristolRidge);
        machine.SetMsr(kCofvid, c.low, 0);
        // The Zen status register would give 36, so a request that took the wrong path would be
        // noticed.
        machine.SetMsr(kStatus, ZenLow(144, 8), 0);
        float ratio = 0;
        GetCPUMutilper(&ratio);
        EXPECT_EQ(ratio, c.ratio);
        EXPECT_EQ(machine.Accesses(), (std::vector<Access>{sim::MsrWrite(kControl, 0, 0),
                                                           sim::MsrRead(kCofvid, c.low, 0)}));
    }
}

TEST_F(ZenPStateTest, BristolRidgeProgrammedMultiplierFollowsTheBoostStateCount) {
    const u32 fidDid[3] = {0x0E, 0x10 | (1u << 6), 0x0B | (2u << 6)}; // 30, 16, 6.75
    const float ratios[3] = {30.0f, 16.0f, 6.75f};
    for (u32 count = 0; count < 8; ++count) {
        SCOPED_TRACE(count);
        Use<AM4APU>(kBristolRidge);
        // Bit 9 of EDX in this CPUID leaf reports core performance boost; it decides whether the
        // boost control is looked at.
        os.SetCpuid(0x80000007, 0, {0, 0, 0, 1u << 9});
        // Puts the count into bits 4:2 and sets all the others, so that every bit the request
        // clears can be seen.
        const u32 boost = 0xFFFFFFE3 | (count << 2);
        machine.SetPci(0, 0x18, 4, 0x15C, boost);
        for (u32 n = 0; n < 3; ++n) {
            machine.SetMsr(kPState0 + n, fidDid[n], 0);
        }
        float ratio = 0;
        GetCPUsetMutilper(&ratio);
        // Counts 0 and 1 select P-state 1, and counts 2 to 7 all select P-state 2.
        const u32 pstate = count > 1 ? 2 : 1;
        EXPECT_EQ(ratio, ratios[pstate]);
        // This getter also writes: before reading the P-state it puts the boost control back with
        // bits 0 and 7 cleared and the rest, the count included, unchanged.
        EXPECT_EQ(machine.Accesses(),
                  (std::vector<Access>{sim::PciRead(0, 0x18, 4, 0x15C, boost),
                                       sim::PciWrite(0, 0x18, 4, 0x15C, boost & 0xFFFFFF7E),
                                       sim::MsrRead(kPState0 + pstate, fidDid[pstate], 0)}))
            << machine.Dump();
    }
    // A boost control that the host does not serve reads as 0: P-state 1.
    Use<AM4APU>(kBristolRidge);
    os.SetCpuid(0x80000007, 0, {0, 0, 0, 1u << 9});
    machine.SetUnanswered(sim::Op::ReadPciConfig);
    machine.SetMsr(kPState1, fidDid[1], 0);
    float ratio = 0;
    GetCPUsetMutilper(&ratio);
    EXPECT_EQ(ratio, 16.0f);
    // Serves PCI reads again, so the failure does not reach into the case that follows.
    machine.SetUnanswered(sim::Op::ReadPciConfig, false);

    // Without core performance boost: P-state 0 and no PCI access.
    Use<AM4APU>(kBristolRidge);
    // Every bit but 9 is set, which proves that this bit alone turns the boost path off.
    os.SetCpuid(0x80000007, 0, {0, 0, 0, ~(1u << 9)});
    machine.SetMsr(kPState0, fidDid[0], 0);
    GetCPUsetMutilper(&ratio);
    EXPECT_EQ(ratio, 30.0f);
    EXPECT_EQ(machine.Accesses(), std::vector<Access>{sim::MsrRead(kPState0, fidDid[0], 0)});
}

TEST_F(ZenPStateTest, BristolRidgeSettersWriteTheZenEncoding) {
    Use<AM4APU>(kBristolRidge);
    machine.SetMsr(kPState2, 0xFFFFFFFF, 3);
    // The setter goes through the same divisor search as on Matisse: 29.75 becomes FID 149 with
    // DFS 10.
    SetPB2Ratio(29.75f);
    EXPECT_EQ(machine.Accesses(), RegisterPath(kPState2, 0xFFFFFFFF, 3, ZenLow(149, 10)));
}

TEST_F(ZenPStateTest, RavenRidgeTakesFourTimesTheRatioWithoutASearch) {
    // FID is four times the ratio, cut to a whole number, with DFS fixed at 8: 36.6 gives 146. No
    // minimum FID of 120 applies, so 10.0 gives FID 40 where the search would choose 120 with DFS
    // 24.
    const struct {
        float ratio;
        u32 fid;
    } cases[] = {{36.6f, 146}, {25.5f, 102}, {10.0f, 40}, {63.9f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        Use<AM4APU>(kRavenRidge);
        SetPB1Ratio(c.ratio);
        SetPB2Ratio(c.ratio);
        SetCPUMutilper(c.ratio, 0, 0);
        const std::vector<Access> writes = machine.AccessesOf(sim::Op::WriteMsr);
        // Three setters with three writes each. Indices 0, 3 and 6 are the P-state writes, in the
        // order of the calls; the others are commands.
        ASSERT_EQ(writes.size(), 9u);
        EXPECT_EQ(writes[0], sim::MsrWrite(kPState1, ZenLow(c.fid, 8), 0));
        EXPECT_EQ(writes[3], sim::MsrWrite(kPState2, ZenLow(c.fid, 8), 0));
        EXPECT_EQ(writes[6], sim::MsrWrite(kPState0, ZenLow(c.fid, 8), 0));
    }
    // The SMN path with the same codes; 64.0 would need FID 256.
    Use<AM4APU>(kRavenRidge);
    machine.SetCmos(0xCA, 0x50);
    FillSmn();
    SetCPUMutilper(25.5f, 1, 0);
    SetCPUMutilper(64.0f, 1, 0);
    // One firmware read for two calls: the second is refused before it gets that far. At 25.5 no
    // VID cap applies, so 0x50 goes in as it is.
    std::vector<Access> expected{sim::CmosRead(0xCA, 0x50)};
    Append(expected, SmnPath(ZenLow(102, 8) + (0x50u << 14)));
    EXPECT_EQ(machine.Accesses(), expected) << machine.Dump();

    // Picasso is not Raven Ridge: the divisor search.
    Use<AM4APU>(kPicasso);
    // The same ratio that gave FID 102 with DFS 8 above becomes 127.5, rounded to 128, with DFS
    // 10.
    SetPB1Ratio(25.5f);
    EXPECT_EQ(machine.AccessesOf(sim::Op::WriteMsr)[0],
              sim::MsrWrite(kPState1, ZenLow(128, 10), 0));
}

TEST_F(ZenPStateTest, GraniteInterpolatesBetweenTheTwoDivisors) {
    // d is bits 9:6 and f bits 5:0 of the high half. The FID is weighted (64 - f) / 64 over d and
    // f / 64 over d + 1, and the sum is divided by 20. For 1100 with f = 32 that is (550 + 275) /
    // 20 = 41.25. Each part is cut to a whole number first: 4095 with f = 63 gives 63 + 2015 =
    // 2078, so 103.9.
    const struct {
        u32 fid, high;
        float ratio;
    } cases[] = {
        {1100, 0x40, 55.0f},       // d = 1, f = 0
        {1100, 0x60, 41.25f},      // d = 1, f = 32: 550 + 275
        {1100, 0x80, 27.5f},       // d = 2, f = 0
        {1100, 0xFFFFFC40, 55.0f}, // only bits 9:0 of the high half count
        {4095, 0x7F, 103.9f},      // d = 1, f = 63: 63 + 2015
        {1100, 0x00, 0.0f},        // d = 0: no multiplier
        {1100, 0x3F, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fid << " " << std::hex << c.high);
        const float expected = c.ratio;
        Use<AM5APU>(kGranite);
        // The bits above the 12-bit FID are all set and must not influence the result.
        machine.SetMsr(kStatus, 0xFFFFF000 | c.fid, c.high);
        float ratio = -1;
        GetCPUMutilper(&ratio);
        EXPECT_EQ(Bits(ratio), Bits(expected)) << ratio;
        EXPECT_EQ(machine.Accesses(),
                  (std::vector<Access>{sim::MsrWrite(kControl, 0, 0),
                                       sim::MsrRead(kStatus, 0xFFFFF000 | c.fid, c.high)}));

        // The programmed multiplier: P-state 0's FID with the status divisor.
        Use<AM5APU>(kGranite);
        machine.SetMsr(kPState0, 0xFFFFF000 | c.fid, 0);
        // The status register carries a full FID field here, so that a result built from it
        // instead of P-state 0's FID would differ in the cases with FID 1100.
        machine.SetMsr(kStatus, 0xFFF, c.high);
        ratio = -1;
        GetCPUsetMutilper(&ratio);
        EXPECT_EQ(Bits(ratio), Bits(expected)) << ratio;
        // Two reads, P-state 0 first, and no command 0, in contrast to the current multiplier
        // above.
        EXPECT_EQ(machine.Accesses(),
                  (std::vector<Access>{sim::MsrRead(kPState0, 0xFFFFF000 | c.fid, 0),
                                       sim::MsrRead(kStatus, 0xFFF, c.high)}));
    }
    // The range is the same on every AM5 processor.
    Use<AM5APU>(kGranite);
    float max = 0, min = 0;
    GetCPUMaxMinRatio(&max, &min);
    EXPECT_EQ(max, 80.0f);
    EXPECT_EQ(min, 8.0f);
    EXPECT_TRUE(machine.Accesses().empty());
}

TEST_F(ZenPStateTest, GraniteMultiplierGoesToTheSmnWordsAsHundredths) {
    // Both values of altPath have to give the same accesses: on Granite the multiplier goes to the
    // SMN words either way.
    for (u8 altPath : {0, 1}) {
        SCOPED_TRACE(int(altPath));
        CPU& cpu = Use<AM5APU>(kGranite);
        cpu.m_msrLow = 0xAAAA;
        machine.SetCmos(0xCA, 0x50);
        FillSmn();
        // 55.0 x 100 = 5500 is the whole 22-bit word; there is no FID, DFS or VID code in it.
        SetCPUMutilper(55.0f, altPath, 0);
        // No firmware byte, no register, no pause.
        EXPECT_EQ(machine.Accesses(), SmnPath(5500)) << machine.Dump();
        EXPECT_TRUE(os.CallsStartingWith("Sleep").empty());
        EXPECT_EQ(cpu.m_msrLow, 0xAAAAu);
    }
    // A word that does not fit the 22 replaced bits, or a ratio without
    // one, writes nothing.
    const float refused[] = {41944.0f, 1e9f, -0.5f, std::numeric_limits<float>::quiet_NaN()};
    for (float ratio : refused) {
        Use<AM5APU>(kGranite);
        SetCPUMutilper(ratio, 0, 0);
        EXPECT_TRUE(machine.Accesses().empty()) << ratio;
    }
    // P-states 1 and 2 keep the divisor search and the register.
    Use<AM5APU>(kGranite);
    SetPB1Ratio(25.5f);
    EXPECT_EQ(machine.Accesses(), RegisterPath(kPState1, 0, 0, ZenLow(128, 10)));
}

TEST_F(ZenPStateTest, CodeNameFollowsTheSignatureOfEachRequest) {
    // The object was built over Matisse; the processor it asks now is what
    // counts, for the text and for the path alike.
    CPU& am4 = Use<AM4APU>(kMatisse);
    // Changes the processor's signature under a model that already exists. A code name remembered
    // from construction would fail the checks that follow.
    os.SetCpuid(1, 0, {kRavenRidge, 0, 0, 0});
    EXPECT_EQ(am4.GetCPUInfo(CPUInfoItem::CodeName), L"Raven Ridge");
    SetPB1Ratio(25.5f);
    os.SetCpuid(1, 0, {kMatisse, 0, 0, 0});
    EXPECT_EQ(am4.GetCPUInfo(CPUInfoItem::CodeName), L"Matisse");
    SetPB1Ratio(25.5f);
    const std::vector<Access> writes = machine.AccessesOf(sim::Op::WriteMsr);
    // Two calls with three writes each. The same 25.5 gives FID 102 with DFS 8 while the signature
    // is Raven Ridge, and FID 128 with DFS 10 once it is Matisse again.
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[0], sim::MsrWrite(kPState1, ZenLow(102, 8), 0));
    EXPECT_EQ(writes[3], sim::MsrWrite(kPState1, ZenLow(128, 10), 0));

    CPU& am5 = Use<AM5APU>(kRaphael);
    os.SetCpuid(1, 0, {kGranite, 0, 0, 0});
    EXPECT_EQ(am5.GetCPUInfo(CPUInfoItem::CodeName), L"Granite");
    FillSmn();
    // altPath is 0, which on Raphael would mean the register path; the new signature alone moves
    // the write to the SMN words.
    SetCPUMutilper(55.0f, 0, 0);
    EXPECT_EQ(machine.Accesses(), SmnPath(5500)) << machine.Dump();
}

} // namespace
