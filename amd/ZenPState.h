// Zen P-states (families 17h, 19h and 1Ah): the register layout, the
// conversions from FID and divisor codes to a multiplier, and the encodings of
// a requested multiplier into codes. Every body of AM4APU, AM5APU, SP3r2 and
// SP3r3 that reads or writes these fields goes through the functions below,
// so each conversion and encoding exists once.
#pragma once

#include "cpu/CPU.h"

namespace amd {

// --- Registers ---

// Hardware P-state status: current FID and DFS in the low half; on family 1Ah
// the 12-bit FID in the low half and the divisor in the high half.
constexpr u32 MSR_HW_PSTATE_STATUS = 0xC0010293;

// SMN P-state words 0, 1, 2 (each followed by its companion word) and the
// masks of their read-modify-writes.
constexpr u32 SMN_PSTATE_WORD_0 = 0x5A820;
constexpr u32 SMN_PSTATE_STRIDE = 8;
constexpr u32 SMN_COMPANION_OFFSET = 4;
constexpr u32 SMN_PSTATE_WORD_KEEP = 0xFFC00000; // bits 31:22 kept
constexpr u32 SMN_COMPANION_KEEP = 0x7FFFFFFF;
constexpr u32 SMN_COMPANION_SET = 0x80000000;

// Board-firmware bytes of the lowest multiplier (FID, DFS) and of the VID
// code, each with the byte read when it is 0.
constexpr u8 FW_MIN_FID = 0xAC;
constexpr u8 FW_MIN_FID_FALLBACK = 0xA5;
constexpr u8 FW_MIN_DFS = 0xBC;
constexpr u8 FW_MIN_DFS_FALLBACK = 0xB5;
constexpr u8 FW_VID_CODE = 0xCA;
constexpr u8 FW_VID_CODE_FALLBACK = 0xC5;

// Low half of a P-state definition (and of the status register), families
// 17h and 19h: bits 7:0 FID, bits 13:8 DFS, bits 21:14 VID code.
constexpr u32 ZEN_FID_MASK = 0xFF;
constexpr u32 ZEN_DFS_SHIFT = 8;
constexpr u32 ZEN_DFS_MASK = 0x3F;
constexpr u32 ZEN_VID_SHIFT = 14;

u32 ZenFid(u32 low);
u32 ZenDfs(u32 low);

// --- Conversions to a multiplier ---
//
// A DFS (or integer divisor) of 0 stands for no multiplier: every conversion
// gives 0.0 for it.

// P-state form: DFS 8 gives FID * 25 / 100; any other DFS
// (FID * 250 / (DFS * 0.125) + 5) / 1000; in double precision, rounded once
// to a float.
float ZenPStateRatio(u32 fid, u32 dfs);
// Status form: (FID * 250 / (DFS * 0.125) + 5) / 1000 for every DFS, each
// step rounded to a float.
float ZenStatusRatio(u32 fid, u32 dfs);
// Plain form: FID * 25 / (DFS * 0.125) / 100, each step rounded to a float.
float ZenPlainRatio(u32 fid, u32 dfs);

// Family 1Ah: the 12-bit FID of a low half, and the integer divisor d
// (bits 9:6) and its fraction f in 64ths (bits 5:0) of the status register's
// high half.
u32 Family1AhFid(u32 low);
u32 Family1AhDivisor(u32 statusHigh);
u32 Family1AhFraction(u32 statusHigh);
// Interpolates between the divisors d and d + 1 by f / 64:
// x1 = (a / d) * (64 - f) / 64 and x2 = (a / (d + 1)) * f / 64 in 32-bit
// integers, then (x1 + x2) * 5 / 100 in single precision.
float Family1AhRatio(u32 fid, u32 divisor, u32 fraction);

// The P-state form of the firmware's lowest-multiplier codes, rounded to two
// decimals by way of its "%.2f" text (always with '.').
float RoundToHundredths(float ratio);

// --- Encodings of a requested multiplier ---
//
// Each encoding refuses (returns false, *codes left alone) a ratio whose
// codes would not fit their fields: a NaN, infinite, negative or zero
// multiplier where no code stands for it, a FID above 255, a DFS above 62,
// and a code that comes out 0 (a FID of 0 or a family 1Ah word of 0, which
// the register reserves), such as ratio * 4 below 1 by the Raven rule.

struct ZenCodes {
    u32 fid = 0; // 1..255
    u32 dfs = 0; // 8..62, even
};

// Divisor search: the smallest even DFS from 8 up whose trial FID
// ((DFS * r * 0.5) * 10 + 1) / 10 reaches 120, then the FID rounded:
// ((DFS * r * 0.5) * 10 + 5) / 10; single precision, conversions truncating.
bool ZenDivisorSearch(float ratio, ZenCodes* codes);
// Raven rule: DFS 8 and FID = trunc(r * 8 * 0.5) in single precision.
bool ZenRavenCodes(float ratio, ZenCodes* codes);
// Merge path FID: trunc((r * 100 in single precision) / 25 in double).
bool ZenMergeFid(float ratio, u32* fid);
// Family 1Ah SMN word: trunc(r * 100) in single precision; it must be
// non-zero and fit the 22 bits that the SMN P-state word replaces.
bool Family1AhWord(float ratio, u32* word);

// The VID code for a ratio: 0 above 45.0; for a whole part 35..45 the
// firmware code capped at 60 - 6 * (whole part - 35); below 35 (and for a
// NaN) the firmware code unchanged.
u32 ZenCappedVid(float ratio, u32 firmwareVid);

// Low half of a P-state definition with these codes and every other bit 0.
u32 ZenPStateLow(ZenCodes codes);
// The SMN P-state word: (DFS << 8) + FID + (VID << 14).
u32 ZenSmnWord(ZenCodes codes, u32 vid);

// --- Accesses ---

// A model's code-name rule: the code name of the processor that the current
// CPUID leaf 1 describes, as one of the constant texts of amd/AmdCodeNames.h.
// The model's GetCPUInfo item 2 gives the same text from the same rule.
using CodeNameRule = const wchar_t* (*)();

// Whether the code name that `rule` gives contains `word` (case-sensitive).
// The rule is asked anew at each call, and the text is not copied.
bool CodeNameContains(CodeNameRule rule, const wchar_t* word);

} // namespace amd
