// Clock and TDP bodies shared by several AMD models.
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace amd {

// AM4APU, AM5APU, SP3r2, SP3r3.
double AM4GetCoreClock(CPU& cpu);

// FM2APU, AM4APU, AM5APU, SP3r2, SP3r3.
float FM2GetAPUFrequency(CPU& cpu);

// AM5APU, SP3r2, SP3r3.
u32 AM5GetTDP(CPU& cpu);

// How the family 15h branch of the AM3PlusCPU/FM2APU TDP turns watts into a
// whole number: to the nearest watt (AM3PlusCPU) or truncated (FM2APU).
enum class TdpRounding { Nearest, Truncate };

// AM3PlusCPU, FM2APU: family 15h from the power value and its conversion
// factor, family 10h from the P-state 0 current, the core and node counts and
// the P-state 0 voltage, chosen by the revision text.
u32 AM3PlusGetTDP(CPU& cpu, TdpRounding rounding);

} // namespace amd
