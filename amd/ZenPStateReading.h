// Zen P-state ratio readings shared by the SP3r2 and SP3r3 models.
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace amd {

// SP3r2, SP3r3.
void SP3r2GetCPUMaxMinRatio(CPU& cpu, float* max, float* min);

// SP3r2, SP3r3.
float SP3r2GetCPUMutilper(CPU& cpu);

// SP3r2, SP3r3.
float SP3r2GetCPUsetMutilper(CPU& cpu);

} // namespace amd
