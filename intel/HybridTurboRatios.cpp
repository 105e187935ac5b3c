// Turbo-ratio tables of the hybrid models (P-core and atom-core tables).
#include "intel/HybridTurboRatios.h"

namespace intel {

u32 AlderLakeGetCPUTurboRatio(CPU& cpu, u8 ratios[32]) {
    return cpu.CPU::GetCPUTurboRatio(ratios);
}

void AlderLakeGetAtomTurboRatio(CPU& cpu, u8 ratios[32]) {
    cpu.CPU::GetAtomTurboRatio(ratios);
}

} // namespace intel
