// Zen P-state ratio settings shared by the SP3r2 and SP3r3 models.
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace amd {

// SP3r2, SP3r3.
void SP3r2SetPB1Ratio(CPU& cpu, float ratio);

// SP3r2, SP3r3.
void SP3r2SetPB2Ratio(CPU& cpu, float ratio);

} // namespace amd
