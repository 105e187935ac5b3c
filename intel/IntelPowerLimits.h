// TDP, power-limit and current-limit bodies shared by several Intel models.
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace intel {

// The package power limits: PL1, its window and PL2, and the lock bit.
constexpr u32 MSR_PKG_POWER_LIMIT = 0x610;

// A field in 1/8 units as whole units, rounded up: the product in double, then
// a float ceiling.
u32 CeilEighths(u32 field);

// SandyBridgeCPU, SandyBridgeCPU_EP, IvyBridgeCPU, HaswellCPU, HaswellCPU_EP, SkyLakeCPU,
// SkyLakeCPU_X, AlderLakeCPU, ArrowLakeCPU.
u32 SandyBridgeGetTDP(CPU& cpu);

// SkyLakeCPU, AlderLakeCPU, ArrowLakeCPU.
void SkyLakeGetPowerLimit(CPU& cpu, u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds);

// SandyBridgeCPU, SandyBridgeCPU_EP, IvyBridgeCPU, HaswellCPU, SkyLakeCPU_X; also the MSR
// part of HaswellCPU_EP's. The window is not changed. Returns whether MSR 0x610 was written
// (false when its lock bit is set).
bool SandyBridgeSetPowerLimit(CPU& cpu, int pl2Watts, int pl1Watts, int pl1WindowSeconds);

// SkyLakeCPU, AlderLakeCPU, ArrowLakeCPU.
void SkyLakeSetPowerLimit(CPU& cpu, int pl2Watts, int pl1Watts, int pl1WindowSeconds);

// SkyLakeCPU, SkyLakeCPU_X.
void SkyLakeGetCurrentLimit(CPU& cpu, u32* amps);

// AlderLakeCPU, ArrowLakeCPU.
void AlderLakeGetCurrentLimit(CPU& cpu, u32* amps);

// SandyBridgeCPU, SandyBridgeCPU_EP, IvyBridgeCPU, HaswellCPU, HaswellCPU_EP, SkyLakeCPU,
// SkyLakeCPU_X.
void SandyBridgeSetCurrentLimit(CPU& cpu, u32 amps);

// AlderLakeCPU, ArrowLakeCPU.
void AlderLakeSetCurrentLimit(CPU& cpu, u32 amps);

} // namespace intel
