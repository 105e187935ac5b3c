// Family 10h/15h P-state conversions and encodings, value by value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "amd/Fam15hPState.h"

using namespace amd;

namespace {

// No masking here: a FID must stay below 64 or it changes the DID.
u32 Low(u32 fid, u32 did) {
    return (did << 6) | fid;
}

u32 Bits(float f) {
    u32 b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(Fam15hPStateTest, FidDidConversionsForEveryDid) {
    // Both functions start from (16 + FID) / 2^DID, and AM3 halves the result: FID 1 with DID 3
    // gives 17 / 8 and 17 / 16. The quotients are exact in a float, which is why the bits can be
    // compared.
    const struct {
        u32 low;
        float fam15h;
        float am3;
    } rows[] = {
        {Low(0x0E, 0), 30.0f, 15.0f},
        {Low(0x10, 1), 16.0f, 8.0f},
        {Low(0x0B, 2), 6.75f, 3.375f},
        {0, 16.0f, 8.0f},
        {Low(63, 0), 79.0f, 39.5f},
        {Low(63, 7), 79.0f / 128.0f, 79.0f / 256.0f},
        {Low(1, 3), 17.0f / 8.0f, 17.0f / 16.0f},
        // Only bits 8:0 count.
        {0xFFFFFE00u | Low(4, 0), 20.0f, 10.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.low);
        EXPECT_EQ(Bits(Fam15hFidDidRatio(row.low)), Bits(row.fam15h));
        EXPECT_EQ(Bits(Am3FidDidRatio(row.low)), Bits(row.am3));
    }
}

// Only bits 5:0 count, plus 16: 0xE0 keeps 32 and gives 48. The maximum frequency field is bits
// 22:17 of the high half; the last check sets every bit around it and still expects 0.
TEST(Fam15hPStateTest, RatioCodeDropsTheTwoTopBits) {
    EXPECT_EQ(Fam15hRatioCode(0x1B), 43u);
    EXPECT_EQ(Fam15hRatioCode(0xE0), 48u);
    EXPECT_EQ(Fam15hRatioCode(0x00), 16u);
    EXPECT_EQ(Fam15hRatioCode(0xFF), 79u);
    EXPECT_EQ(CofvidMaxFrequencyField(0x3Fu << 17), 0x3Fu);
    EXPECT_EQ(CofvidMaxFrequencyField(~(0x3Fu << 17)), 0u);
}

// fid and did mean something only when fits is true.
struct EncodeRow {
    float ratio;
    bool fits;
    u32 fid;
    u32 did;
};

TEST(Fam15hPStateTest, Fm2Encoding) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const EncodeRow rows[] = {
        {15.5f, true, 15, 1}, {36.0f, true, 20, 0}, {36.7f, true, 20, 0}, {16.0f, true, 0, 0},
        {8.0f, true, 0, 1},   {7.75f, true, 0, 1},  {79.9f, true, 63, 0}, {38.0f, true, 22, 0},
        {7.5f, false, 0, 0},  {80.0f, false, 0, 0}, {0.0f, false, 0, 0},  {-1.0f, false, 0, 0},
        {nan, false, 0, 0},   {inf, false, 0, 0},   {-inf, false, 0, 0},  {1e30f, false, 0, 0},
    };
    for (const EncodeRow& row : rows) {
        SCOPED_TRACE(row.ratio);
        // 99 is outside both fields, so a refused ratio that still stored a FID would be noticed.
        FidDid code{99, 99};
        EXPECT_EQ(Fm2FidDidForRatio(row.ratio, &code), row.fits);
        if (row.fits) {
            EXPECT_EQ(code.fid, row.fid);
            EXPECT_EQ(code.did, row.did);
        } else {
            EXPECT_EQ(code.fid, 99u);
        }
    }
}

TEST(Fam15hPStateTest, Am3EncodingInBothPrecisions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 3.8 is accepted although four times 3.8 is below 16; its FID is held at 0 instead of going
    // negative. The limits 3.75 and 40 are themselves refused.
    const EncodeRow rows[] = {
        {20.0f, true, 24, 0}, {7.75f, true, 15, 1}, {8.0f, true, 0, 0},   {39.5f, true, 63, 0},
        {4.0f, true, 0, 1},   {3.8f, true, 0, 1},   {39.9f, true, 63, 0}, {3.75f, false, 0, 0},
        {40.0f, false, 0, 0}, {-1.0f, false, 0, 0}, {nan, false, 0, 0},
    };
    // The step type must make no difference for these ratios, so both run through the same rows.
    for (Am3Step step : {Am3Step::Single, Am3Step::Double}) {
        for (const EncodeRow& row : rows) {
            SCOPED_TRACE(row.ratio);
            FidDid code{99, 99};
            EXPECT_EQ(Am3FidDidForRatio(row.ratio, step, &code), row.fits);
            if (row.fits) {
                EXPECT_EQ(code.fid, row.fid);
                EXPECT_EQ(code.did, row.did);
            }
        }
    }
}

TEST(Fam15hPStateTest, FieldsStayInTheirBits) {
    // Bits 8:0 are cleared before the new code goes in; an OR alone would leave the old ones
    // standing.
    EXPECT_EQ(PlaceFidDid(0xFFFFFFFF, {0, 0}), 0xFFFFFE00u);
    EXPECT_EQ(PlaceFidDid(0xFFFFFFFF, {15, 1}), 0xFFFFFE4Fu);
    EXPECT_EQ(PlaceFidDid(0, {63, 1}), 0x7Fu);
    // VID: bits 15:9 cleared, the code OR-ed in from bit 9; bit 16 stays set.
    EXPECT_EQ(PlaceVid(0xFFFFFFFF, 0x2A), 0xFFFF55FFu);
    // An eight-bit code placed from bit 9 reaches bit 16, one bit beyond the cleared range.
    EXPECT_EQ(PlaceVid(0, 0xFF), 0x1FE00u);
    EXPECT_EQ(PlaceVid(0x10000, 0x00), 0x10000u);
}

TEST(Fam15hPStateTest, VidChoice) {
    const Fam15hVidState p0{36, 0x30};
    // p0 stands last, so an exact match on an earlier state is found before P-state 0's step rule
    // applies.
    const Fam15hVidState list[] = {{40, 0x20}, {38, 0x25}, p0};
    u8 vid = 0x77;
    // The first state whose code equals the ratio.
    EXPECT_TRUE(Fm2ChooseVid(38.0f, list, 3, 36, 0x30, &vid));
    EXPECT_EQ(vid, 0x25);
    // Above P-state 0 by 2.5 steps: 0x30 - 3 * 2.
    EXPECT_TRUE(Fm2ChooseVid(38.5f, &p0, 1, 36, 0x30, &vid));
    EXPECT_EQ(vid, 0x2A);
    // Below and equal to none: no code.
    vid = 0x77;
    EXPECT_FALSE(Fm2ChooseVid(30.0f, &p0, 1, 36, 0x30, &vid));
    // NaN is neither equal to nor above any code, so no VID is chosen and the output stays as it
    // was.
    EXPECT_FALSE(Fm2ChooseVid(std::numeric_limits<float>::quiet_NaN(), &p0, 1, 36, 0x30, &vid));
    EXPECT_EQ(vid, 0x77);
    // Far above: held at 0, never wrapped.
    EXPECT_TRUE(Fm2ChooseVid(79.0f, &p0, 1, 16, 0x30, &vid));
    EXPECT_EQ(vid, 0);
    // Infinity has no whole number of steps to convert. Even from the highest start, 0xFF, the
    // result has to be 0.
    EXPECT_TRUE(Fm2ChooseVid(std::numeric_limits<float>::infinity(), &p0, 1, 16, 0xFF, &vid));
    EXPECT_EQ(vid, 0);
}

} // namespace
