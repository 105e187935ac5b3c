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

// The northbridge capabilities register of families 10h and 15h (bus 0,
// device 0x18, function 3, offset 0xE8), read into a value zeroed first.
u32 ReadNorthbridgeCaps(const CPU& cpu);
// Bits 12, 13 and 15 of the capabilities: the number of cores minus one.
u32 CapsCoreNum(u32 caps);

// SP3r2, SP3r3.
u32 SP3r2GetCoreNum(CPU& cpu);

} // namespace amd
