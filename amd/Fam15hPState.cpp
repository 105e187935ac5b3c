// Family 10h and 15h P-states: conversions, encodings and register accesses.
#include "amd/Fam15hPState.h"

#include <cmath>
#include <cstdint>

#include "cpu/ReadFirmwareByte.h"

namespace amd {

namespace {

// Converts between multipliers, firmware codes and the bit fields of P-state registers. To set a
// multiplier, a caller encodes it as FID and DID, may choose a VID code, and merges both into a
// low half read beforehand, so that unrelated bits survive. The encoders refuse a ratio that does
// not fit before touching their output, which lets callers give up before any register write.
// Hardware is reached through the CPU object's table, and CPUID through the platform layer.
constexpr u32 CPUID_POWER_MANAGEMENT_LEAF = 0x80000007;
constexpr u32 CPUID_CORE_PERFORMANCE_BOOST = 1u << 9;

constexpr u32 COFVID_MAX_FREQUENCY_SHIFT = 17;
constexpr u32 COFVID_MAX_FREQUENCY_MASK = 0x3F;

constexpr u32 BOOST_STATE_COUNT_SHIFT = 2;
constexpr u32 BOOST_STATE_COUNT_MASK = 0x7;

constexpr u32 FIDDID_FIELDS = 0x1FF;     // bits 8:0
constexpr u32 VID_CLEARED_BITS = 0xFE00; // bits 15:9

constexpr u8 FIRMWARE_VID_UNSET = 0xFF;

// A FID value before truncation fits the six-bit field when it truncates to
// 0..63. NaN fails both comparisons.
template <typename T> bool FidFits(T value) {
    // The bounds are open because the cast truncates toward zero: -0.5 becomes 0 and 63.9 becomes
    // 63, while -1 and 64 are refused. Testing first also keeps the later cast to an integer
    // defined.
    return value > T(-1) && value < T(64);
}

// Highest step count that still matters: the VID code has eight bits, so 86
// steps of 3 take any code to 0.
constexpr float VID_STEPS_LIMIT = 86.0f;

} // namespace

u32 Fam15hFid(u32 low) {
    return low & FAM15H_FID_MASK;
}

u32 Fam15hDid(u32 low) {
    return (low >> FAM15H_DID_SHIFT) & FAM15H_DID_MASK;
}

namespace {

// (FID + 16) / 2^DID in double precision.
double FidDidQuotient(u32 low) {
    // A low half of 0x50 holds FID 16 and DID 1, so the quotient is 32 / 2 = 16; Am3FidDidRatio
    // halves that to 8.
    return static_cast<double>(Fam15hFid(low) + 16) /
           std::pow(2.0, static_cast<double>(Fam15hDid(low)));
}

} // namespace

float Fam15hFidDidRatio(u32 low) {
    return static_cast<float>(FidDidQuotient(low));
}

float Am3FidDidRatio(u32 low) {
    return static_cast<float>(FidDidQuotient(low) * 0.5);
}

u32 Fam15hRatioCode(u8 byte) {
    // The result lies in 16 to 79; 0x1A, for example, gives 26 + 16 = 42.
    return (byte & FAM15H_FID_MASK) + 16;
}

u32 CofvidMaxFrequencyField(u32 high) {
    return (high >> COFVID_MAX_FREQUENCY_SHIFT) & COFVID_MAX_FREQUENCY_MASK;
}

bool Fm2FidDidForRatio(float ratio, FidDid* code) {
    u32 did = 0;
    float value = 0.0f;
    if (ratio < 16.0f) {
        did = 1;
        // Equals 2r - 16, the inverse of (FID + 16) / 2. A ratio of 12.5 gives FID 9, which reads
        // back as 25 / 2 = 12.5. Ratios of 7.5 and below are refused.
        value = ratio - (16.0f - ratio);
    } else {
        value = ratio - 16.0f;
    }
    // A NaN ratio fails the comparison with 16, takes the DID 0 branch and is stopped here.
    if (!FidFits(value)) {
        return false;
    }
    code->fid = static_cast<u32>(static_cast<int32_t>(value));
    code->did = did;
    return true;
}

bool Am3FidDidForRatio(float ratio, Am3Step step, FidDid* code) {
    // Doubling makes up for the final halving in Am3FidDidRatio: ratio 10 gives x = 20 and FID 4,
    // and (4 + 16) * 0.5 is 10 again.
    const float x = ratio * 2.0f;
    int32_t fid = 0;
    u32 did = 0;
    if (x < 16.0f) {
        did = 1;
        // Both branches compute 4r - 16, so ratio 6.5 gives FID 10. Near a whole number, rounding
        // can make the truncated results differ, so the precision is part of the contract.
        if (step == Am3Step::Double) {
            const double value = static_cast<double>(x) - (8.0 - static_cast<double>(ratio)) * 2.0;
            if (!FidFits(value)) {
                return false;
            }
            fid = static_cast<int32_t>(value);
        } else {
            const float value = x - (8.0f - ratio) * 2.0f;
            if (!FidFits(value)) {
                return false;
            }
            fid = static_cast<int32_t>(value);
        }
    } else {
        const float value = x - 16.0f;
        if (!FidFits(value)) {
            return false;
        }
        fid = static_cast<int32_t>(value);
    }
    code->fid = static_cast<u32>(fid);
    code->did = did;
    return true;
}

u32 PlaceFidDid(u32 low, FidDid code) {
    return (low & ~FIDDID_FIELDS) | ((code.did & FAM15H_DID_MASK) << FAM15H_DID_SHIFT) |
           (code.fid & FAM15H_FID_MASK);
}

u32 PlaceVid(u32 low, u8 vid) {
    return (low & ~VID_CLEARED_BITS) | (static_cast<u32>(vid) << FAM15H_VID_SHIFT);
}

bool Fm2ChooseVid(float ratio, const Fam15hVidState* states, size_t count, u32 pstate0RatioCode,
                  u8 pstate0Vid, u8* vid) {
    for (size_t i = 0; i < count; ++i) {
        // Ratio codes are whole numbers, so a fractional ratio matches none and goes on to the
        // step rule. With duplicate codes the earliest entry wins, which makes the caller's order
        // matter.
        if (static_cast<float>(states[i].ratioCode) == ratio) {
            *vid = states[i].vidCode;
            return true;
        }
    }
    const float c0 = static_cast<float>(pstate0RatioCode);
    // Written as a negation so that NaN is turned away too.
    if (!(ratio > c0)) {
        return false;
    }
    // Each whole step above P-state 0's code lowers the code by 3, down to 0
    // and never round to a high code.
    const float steps = ratio - c0;
    // Limiting before the cast keeps a huge ratio from overflowing the integer. With c0 = 38,
    // ratio 40.5 and a VID code of 32, s is 2 and the code becomes 26.
    const int32_t s = steps < VID_STEPS_LIMIT ? static_cast<int32_t>(steps)
                                              : static_cast<int32_t>(VID_STEPS_LIMIT);
    const int32_t lowered = static_cast<int32_t>(pstate0Vid) - 3 * s;
    *vid = lowered > 0 ? static_cast<u8>(lowered) : 0;
    return true;
}

bool HasCorePerformanceBoost() {
    return (platform::GetOs().Cpuid(CPUID_POWER_MANAGEMENT_LEAF, 0).edx &
            CPUID_CORE_PERFORMANCE_BOOST) != 0;
}

u32 ReadBoostControl(CPU& cpu) {
    u32 value = 0;
    cpu.m_hwTable->ReadPciConfig(BOOST_CONTROL_BUS, BOOST_CONTROL_DEVICE, BOOST_CONTROL_FUNCTION,
                                 BOOST_CONTROL_REG, &value, PciAccessCode);
    return value;
}

// Replaces the whole register, so a caller starts from ReadBoostControl's value and changes only
// its own bits.
void WriteBoostControl(CPU& cpu, u32 value) {
    cpu.m_hwTable->WritePciConfig(BOOST_CONTROL_BUS, BOOST_CONTROL_DEVICE, BOOST_CONTROL_FUNCTION,
                                  BOOST_CONTROL_REG, value, PciAccessCode);
}

u32 BoostStateCount(u32 boostControl) {
    return (boostControl >> BOOST_STATE_COUNT_SHIFT) & BOOST_STATE_COUNT_MASK;
}

u32 FirstNonBoostPState(u32 boostStates) {
    return boostStates > 1 ? 2 : 1;
}

u8 ReadFam15hMaxRatioByte(CPU& cpu) {
    return ReadFirmwareByteOr(cpu.m_hwTable, FW_MAX_RATIO_CODE, FW_MAX_RATIO_CODE_FALLBACK);
}

u8 ReadFam15hVidByte(CPU& cpu, u8 index, u8 fallbackIndex) {
    const u8 code = ReadFirmwareByte(cpu.m_hwTable, index);
    return code != FIRMWARE_VID_UNSET ? code : ReadFirmwareByte(cpu.m_hwTable, fallbackIndex);
}

} // namespace amd
