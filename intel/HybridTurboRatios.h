// Turbo-ratio tables of the hybrid models (P-core and atom-core tables).
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace intel {

// AlderLakeCPU, ArrowLakeCPU.
u32 AlderLakeGetCPUTurboRatio(CPU& cpu, u8 ratios[32]);

// AlderLakeCPU, ArrowLakeCPU.
void AlderLakeGetAtomTurboRatio(CPU& cpu, u8 ratios[32]);

} // namespace intel
