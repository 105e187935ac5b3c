// Multiplier bodies shared by several Intel models.
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace intel {

// SandyBridgeCPU, IvyBridgeCPU, HaswellCPU.
void SandyBridgeSetCPUMutilper(CPU& cpu, float ratio, u8 altPath, u8 maxRatio);

// AlderLakeCPU, ArrowLakeCPU.
void AlderLakeSetCPUMutilper(CPU& cpu, float ratio, u8 altPath, u8 maxRatio);

// SandyBridgeCPU, SandyBridgeCPU_EP, IvyBridgeCPU.
float SandyBridgeGetCPUsetMutilper(CPU& cpu);

// HaswellCPU, HaswellCPU_EP, SkyLakeCPU, SkyLakeCPU_X, AlderLakeCPU, ArrowLakeCPU.
float HaswellGetCPUsetMutilper(CPU& cpu);

} // namespace intel
