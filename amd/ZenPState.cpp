// Zen P-states: conversions and encodings.
#include "amd/ZenPState.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "cpu/InfoText.h"

namespace amd {

namespace {

constexpr u32 FAMILY_1AH_FID_MASK = 0xFFF;
constexpr u32 FAMILY_1AH_DIVISOR_SHIFT = 6;
constexpr u32 FAMILY_1AH_DIVISOR_MASK = 0xF;
constexpr u32 FAMILY_1AH_FRACTION_MASK = 0x3F;

constexpr u32 FIRST_DFS = 8;
constexpr u32 LAST_DFS = 62; // the largest even code of the six-bit field
constexpr float SEARCH_TRIAL_FID = 120.0f;
constexpr float FID_LIMIT = 256.0f;          // FID field: bits 7:0
constexpr float SMN_WORD_LIMIT = 4194304.0f; // 2^22: the replaced bits 21:0

constexpr float VID_ZERO_ABOVE = 45.0f;
constexpr float VID_CAP_FIRST_RATIO = 35.0f;
constexpr int VID_CAP_AT_FIRST = 60;
constexpr int VID_CAP_STEP = 6;

// A value that truncates to a code in 1..limit-1. A code of 0 is a reserved
// value of every field written here (FID, family 1Ah word), not a slow clock,
// so it fails like a code beyond the field; NaN and infinities fail too.
bool TruncatesToCode(double value, double limit) {
    return value >= 1.0 && value < limit;
}

} // namespace

u32 ZenFid(u32 low) {
    return low & ZEN_FID_MASK;
}

u32 ZenDfs(u32 low) {
    return (low >> ZEN_DFS_SHIFT) & ZEN_DFS_MASK;
}

float ZenPStateRatio(u32 fid, u32 dfs) {
    if (dfs == 0) {
        return 0.0f;
    }
    if (dfs == 8) {
        return static_cast<float>(static_cast<double>(fid * 25) / 100.0);
    }
    const double quotient = static_cast<double>(fid * 250) / (static_cast<double>(dfs) * 0.125);
    return static_cast<float>((quotient + 5.0) / 1000.0);
}

float ZenStatusRatio(u32 fid, u32 dfs) {
    if (dfs == 0) {
        return 0.0f;
    }
    const float scaled = static_cast<float>(fid * 250);
    const float divisor = static_cast<float>(dfs) * 0.125f;
    const float quotient = scaled / divisor;
    const float sum = quotient + 5.0f;
    return sum / 1000.0f;
}

float ZenPlainRatio(u32 fid, u32 dfs) {
    if (dfs == 0) {
        return 0.0f;
    }
    const float scaled = static_cast<float>(fid * 25);
    const float divisor = static_cast<float>(dfs) * 0.125f;
    const float quotient = scaled / divisor;
    return quotient / 100.0f;
}

u32 Family1AhFid(u32 low) {
    return low & FAMILY_1AH_FID_MASK;
}

u32 Family1AhDivisor(u32 statusHigh) {
    return (statusHigh >> FAMILY_1AH_DIVISOR_SHIFT) & FAMILY_1AH_DIVISOR_MASK;
}

u32 Family1AhFraction(u32 statusHigh) {
    return statusHigh & FAMILY_1AH_FRACTION_MASK;
}

float Family1AhRatio(u32 fid, u32 divisor, u32 fraction) {
    if (divisor == 0) {
        return 0.0f;
    }
    // The fields are 12, 4 and 6 bits wide, so every product fits.
    const int32_t a = static_cast<int32_t>(fid & FAMILY_1AH_FID_MASK);
    const int32_t d = static_cast<int32_t>(divisor & FAMILY_1AH_DIVISOR_MASK);
    const int32_t f = static_cast<int32_t>(fraction & FAMILY_1AH_FRACTION_MASK);
    const int32_t x1 = ((a / d) * (64 - f)) / 64;
    const int32_t x2 = ((a / (d + 1)) * f) / 64;
    const float sum = static_cast<float>(x1) + static_cast<float>(x2);
    const float scaled = sum * 5.0f;
    return scaled / 100.0f;
}

float RoundToHundredths(float ratio) {
    char text[64];
    const auto printed = std::to_chars(text, text + sizeof text, static_cast<double>(ratio),
                                       std::chars_format::fixed, 2);
    if (printed.ec != std::errc()) {
        return 0.0f;
    }
    double value = 0.0;
    const auto read = std::from_chars(text, printed.ptr, value);
    if (read.ec != std::errc()) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

bool ZenDivisorSearch(float ratio, ZenCodes* codes) {
    // No even DFS lifts a zero, negative or NaN ratio to a trial FID of 120.
    if (!(ratio > 0.0f)) {
        return false;
    }
    for (u32 dfs = FIRST_DFS; dfs <= LAST_DFS; dfs += 2) {
        float half = static_cast<float>(dfs) * ratio;
        half = half * 0.5f;
        const float tenths = half * 10.0f;
        const float trial = (tenths + 1.0f) / 10.0f;
        // The trial FID truncates to 120 or more exactly when it is >= 120.
        if (trial >= SEARCH_TRIAL_FID) {
            const float fid = (tenths + 5.0f) / 10.0f;
            if (!TruncatesToCode(fid, FID_LIMIT)) {
                return false;
            }
            codes->fid = static_cast<u32>(fid);
            codes->dfs = dfs;
            return true;
        }
    }
    return false;
}

bool ZenRavenCodes(float ratio, ZenCodes* codes) {
    float fid = ratio * 8.0f;
    fid = fid * 0.5f;
    if (!TruncatesToCode(fid, FID_LIMIT)) {
        return false;
    }
    codes->fid = static_cast<u32>(fid);
    codes->dfs = FIRST_DFS;
    return true;
}

bool ZenMergeFid(float ratio, u32* fid) {
    const float hundredths = ratio * 100.0f;
    const double quotient = static_cast<double>(hundredths) / 25.0;
    if (!TruncatesToCode(quotient, FID_LIMIT)) {
        return false;
    }
    *fid = static_cast<u32>(quotient);
    return true;
}

bool Family1AhWord(float ratio, u32* word) {
    const float hundredths = ratio * 100.0f;
    if (!TruncatesToCode(hundredths, SMN_WORD_LIMIT)) {
        return false;
    }
    *word = static_cast<u32>(hundredths);
    return true;
}

u32 ZenCappedVid(float ratio, u32 firmwareVid) {
    if (ratio > VID_ZERO_ABOVE) {
        return 0;
    }
    // Here 35.0 <= ratio <= 45.0, so its whole part is 35..45.
    if (ratio >= VID_CAP_FIRST_RATIO) {
        const int whole = static_cast<int>(ratio);
        const int cap = VID_CAP_AT_FIRST - VID_CAP_STEP * (whole - 35);
        return std::min(firmwareVid, static_cast<u32>(cap));
    }
    return firmwareVid;
}

u32 ZenPStateLow(ZenCodes codes) {
    return (codes.dfs << ZEN_DFS_SHIFT) | codes.fid;
}

u32 ZenSmnWord(ZenCodes codes, u32 vid) {
    return (codes.dfs << ZEN_DFS_SHIFT) + codes.fid + (vid << ZEN_VID_SHIFT);
}

bool CodeNameContains(CodeNameRule rule, const wchar_t* word) {
    return infotext::Contains(rule(), word);
}

} // namespace amd
