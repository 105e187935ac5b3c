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

} // namespace amd
