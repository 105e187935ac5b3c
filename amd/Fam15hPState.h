// Family 10h and 15h P-states: the register layout, the conversions between
// FID/DID and multipliers, the board firmware's ratio and VID codes and the
// boost-state count. Every body that reads or writes these fields (AM3PlusCPU,
// FM2APU, and AM4APU on Bristol Ridge) goes through the functions below, so
// each conversion and encoding exists once. The P-state control register and
// its command come with the base class's AMD services.
#pragma once

#include <cstddef>

#include "cpu/AmdRegisters.h"
#include "cpu/CPU.h"

namespace amd {

// --- Registers ---

// Definition of P-state n (n = 0 to 7) is MSR_PSTATE_DEF_0 + n.
constexpr u32 MSR_PSTATE_DEF_0 = 0xC0010064;
// COFVID status: current FID/DID in the low half, the maximum-frequency field
// in bits 22:17 of the high half.
constexpr u32 MSR_COFVID_STATUS = 0xC0010071;

// Boost control: PCI bus 0, device 0x18, function 4, offset 0x15C; bits 4:2
// hold the boost-state count.
constexpr u8 BOOST_CONTROL_BUS = 0;
constexpr u8 BOOST_CONTROL_DEVICE = 0x18;
constexpr u8 BOOST_CONTROL_FUNCTION = 4;
constexpr u32 BOOST_CONTROL_REG = 0x15C;
// The value written back by the bodies that clear bits 0 and 7.
constexpr u32 BOOST_CONTROL_KEEP_MASK = 0xFFFFFF7E;

// Board-firmware ratio code of the maximum multiplier, and the byte read when
// it is 0.
constexpr u8 FW_MAX_RATIO_CODE = 0xAA;
constexpr u8 FW_MAX_RATIO_CODE_FALLBACK = 0xA5;

// Low half of a P-state definition or of the COFVID status: bits 5:0 FID,
// bits 8:6 DID, VID code from bit 9.
constexpr u32 FAM15H_FID_MASK = 0x3F;
constexpr u32 FAM15H_DID_SHIFT = 6;
constexpr u32 FAM15H_DID_MASK = 0x7;
constexpr u32 FAM15H_VID_SHIFT = 9;

// --- Conversions from a low half ---

u32 Fam15hFid(u32 low);
u32 Fam15hDid(u32 low);
// Family 15h FID/DID: (FID + 16) / 2^DID in double precision, rounded once to
// a float. Every DID 0 to 7 converts.
float Fam15hFidDidRatio(u32 low);
// AM3 FID/DID: (FID + 16) / 2^DID * 0.5, all in double precision, rounded
// once to a float.
float Am3FidDidRatio(u32 low);
// Family 15h ratio code of a firmware byte: (byte & 0x3F) + 16.
u32 Fam15hRatioCode(u8 byte);
// Bits 22:17 of the COFVID status high half (MSR bits 54:49).
u32 CofvidMaxFrequencyField(u32 high);

// --- Encodings of a requested multiplier ---

struct FidDid {
    u32 fid = 0; // 0..63
    u32 did = 0; // 0 or 1
};

// FM2APU: ratio >= 16 gives DID 0 and FID trunc(r - 16); below 16, DID 1 and
// FID trunc(r - (16 - r)), all in single precision. False (and *code left
// alone) when the FID would fall outside 0..63, and for a NaN ratio.
bool Fm2FidDidForRatio(float ratio, FidDid* code);

// AM3PlusCPU: x = 2r; x >= 16 gives DID 0 and FID trunc(x - 16); below 16,
// DID 1 and FID trunc(x - (8 - r) * 2). With Am3Step::Double the DID-1 value
// is formed in double precision, else everything is single precision. False
// (and *code left alone) when the FID would fall outside 0..63, and for NaN.
enum class Am3Step { Single, Double };
bool Am3FidDidForRatio(float ratio, Am3Step step, FidDid* code);

// Replaces bits 8:6 (DID) and 5:0 (FID) of a low half; every other bit stays.
u32 PlaceFidDid(u32 low, FidDid code);

// Places a VID code: bits 15:9 cleared, then the code OR-ed in at bit 9. Its
// eight bits land in bits 16:9; bit 16 is OR-ed, never cleared.
u32 PlaceVid(u32 low, u8 vid);

// --- FM2APU VID choice ---

struct Fam15hVidState {
    u32 ratioCode = 0; // family 15h ratio code of the state
    u8 vidCode = 0;    // its VID code
};

// 1. The first of `states` whose ratio code equals the ratio (as floats)
//    gives its VID code.
// 2. Else, for a ratio above P-state 0's code c0: V0 - 3 * trunc(r - c0)
//    (difference in single precision), held at 0 where it would go below.
// 3. Else no code: returns false and the VID field stays as read.
bool Fm2ChooseVid(float ratio, const Fam15hVidState* states, size_t count, u32 pstate0RatioCode,
                  u8 pstate0Vid, u8* vid);

// --- Accesses ---

// CPUID 0x80000007 EDX bit 9: core performance boost present.
bool HasCorePerformanceBoost();
// The boost-control register, read into a value zeroed first.
u32 ReadBoostControl(CPU& cpu);
void WriteBoostControl(CPU& cpu, u32 value);
// Bits 4:2 of the boost-control register.
u32 BoostStateCount(u32 boostControl);
// The first P-state that is not a boost state: 2 with more than one boost
// state, else 1.
u32 FirstNonBoostPState(u32 boostStates);
// Firmware byte 0xAA, or byte 0xA5 when 0xAA reads 0 (used unchanged).
u8 ReadFam15hMaxRatioByte(CPU& cpu);
// A firmware VID byte; when it reads 0xFF, its fallback byte is read at once
// and used unchanged.
u8 ReadFam15hVidByte(CPU& cpu, u8 index, u8 fallbackIndex);

} // namespace amd
