// Turbo-ratio tables of the hybrid models (P-core and atom-core tables).
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace intel {

// Group-count words of the atom-core turbo groups (MSR 0x651), low and high
// half: counts 4, 8, ..., 32, or counts 1, 2, ..., 8.
struct AtomGroupWords {
    u32 low;
    u32 high;
};
constexpr AtomGroupWords kAtomGroupsOfFour{0x100C0804, 0x201C1814};
constexpr AtomGroupWords kAtomGroupsOfOne{0x04030201, 0x08070605};

// AlderLakeCPU, ArrowLakeCPU.
u32 AlderLakeGetCPUTurboRatio(CPU& cpu, u8 ratios[32]);

// AlderLakeCPU, ArrowLakeCPU.
void AlderLakeGetAtomTurboRatio(CPU& cpu, u8 ratios[32]);

// AlderLakeCPU, ArrowLakeCPU, between their EIST frames: MSR 0x651 := the
// group words (whatever the index), then MSR 0x650 read, byte `index` (0..7)
// := ratio, and written back (unchanged for any other index).
void WriteAtomTurboRatio(CPU& cpu, AtomGroupWords groups, int index, u8 ratio);

} // namespace intel
