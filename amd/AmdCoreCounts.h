// Core and thread counts of the AMD models.
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace amd {

// AM3PlusCPU, FM2APU.
void AM3PlusGetCoreAndThreadCount(CPU& cpu, u32* cores, u32* threads);

// AM5APU, SP3r2, SP3r3.
void AM5GetCoreAndThreadCount(CPU& cpu, u32* cores, u32* threads);

// AM3PlusCPU, FM2APU, AM4APU, AM5APU.
u32 AM3PlusGetCoreNum(CPU& cpu);

// SP3r2, SP3r3.
u32 SP3r2GetCoreNum(CPU& cpu);

} // namespace amd
