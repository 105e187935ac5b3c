// The identification texts (GetCPUInfo) of the Intel models, built the same
// way by all of them: the item range, item 0, the brand string with its
// sample suffix, item 3, item 7, the stepping table, the fixed per-class
// texts with the core count in the cache items, and the two forms of the L3
// text. Each model's own GetCPUInfo gives its code name and whatever it
// decides itself (by stepping or by its code name), then hands the item to
// IntelInfoItem with its table of fixed texts.
#pragma once

#include <string>

#include "cpu/CPU.h"

namespace intel {

// How item 12 gives the shared L3 text.
enum class L3Form {
    Copy,   // unchanged
    Number, // its leading number again as "%.0f MBytes" (0 MBytes without one)
};

// The texts of a model that its processors share. The cache texts are
// formats whose "%d" is printed with CPU::m_coreCountCopy.
struct IntelInfoTexts {
    const wchar_t* socket;
    const wchar_t* processNode;
    const wchar_t* instructionSets;
    const wchar_t* l1DataCache;
    const wchar_t* l1InstructionCache;
    const wchar_t* l2Cache;
    L3Form l3;
};

// Item `item` by the common rules: empty outside 0..12 and for items 2 and
// 3; item 0 "%.8X%.8X" of leaf 1 EDX and EAX; item 1 BrandStringText; item 7
// the object's own item 1 again; item 6 the stepping table; the others from
// `texts`.
std::wstring IntelInfoItem(CPU& cpu, int item, const IntelInfoTexts& texts);

// CPUID leaf 1 EAX with the stepping cleared (EAX & 0xFFFF0).
u32 CpuSignature();
// CPUID leaf 1 EAX bits 3:0.
u32 CpuStepping();

// Item 1: the brand text, then MSR 0xCE read into the scratch pair, and
// " (ES)" appended when bit 27 of its low half is set.
std::wstring BrandStringText(CPU& cpu);

// The stepping table: 0 "A0", 2 "B0", 3 and 4 "C0", 5 "K0", 6 "D0", 8 "E0",
// 9 "E1", every other stepping empty.
std::wstring SteppingText(u32 stepping);

// Whether the model's own code-name text (asked for anew at each call)
// contains `word`, case-sensitively. The models choose their texts and
// their register paths by it.
bool CodeNameContains(CPU& cpu, const wchar_t* word);

// A cache text: the "%d" of `format` printed with CPU::m_coreCountCopy.
std::wstring CoreCountText(const CPU& cpu, const wchar_t* format);

// Instruction-set lists that several models give.
inline constexpr wchar_t kInstructionsAvx[] = L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX";
inline constexpr wchar_t kInstructionsTsx[] =
    L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX, AVX2, FMA3, TSX";

// Cache texts that several models give.
inline constexpr wchar_t kCache32K[] = L"%d x 32 KBytes";
inline constexpr wchar_t kCache256K[] = L"%d x 256 KBytes";

} // namespace intel
