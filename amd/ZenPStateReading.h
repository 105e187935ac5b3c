// Zen P-state ratio readings of the AM4APU, AM5APU, SP3r2 and SP3r3 models.
// Each body serves the classes named beside it; their overrides delegate here.
// A body that picks its path by code name takes the class's code-name rule.
#pragma once

#include "amd/ZenPState.h"
#include "cpu/CPU.h"

namespace amd {

// AM4APU. Bristol Ridge: the family 15h range; else 63.75 and 8.0.
void AM4GetCPUMaxMinRatio(CPU& cpu, CodeNameRule codeName, float* max, float* min);
// AM4APU. P-state command 0, then the current multiplier: the COFVID status
// register on Bristol Ridge, else the status form of the P-state status.
float AM4GetCPUMutilper(CPU& cpu, CodeNameRule codeName);
// AM4APU. Bristol Ridge: P-state 0, or with core performance boost P-state 1
// or 2 by the boost-state count (bits 0 and 7 of the boost control cleared);
// else the P-state form of P-state 0.
float AM4GetCPUsetMutilper(CPU& cpu, CodeNameRule codeName);

// AM5APU. 80.0 and 8.0, with no register read.
void AM5GetCPUMaxMinRatio(CPU& cpu, float* max, float* min);
// AM5APU. P-state command 0, then the P-state status: the family 1Ah form on
// Granite, else the plain form.
float AM5GetCPUMutilper(CPU& cpu, CodeNameRule codeName);
// AM5APU. Granite: P-state 0's FID with the status register's divisor; else
// the P-state form of P-state 0.
float AM5GetCPUsetMutilper(CPU& cpu, CodeNameRule codeName);

// SP3r2, SP3r3. 63.75, and the firmware's lowest-multiplier codes rounded to
// two decimals.
void SP3r2GetCPUMaxMinRatio(CPU& cpu, float* max, float* min);
// SP3r2, SP3r3. P-state command 0, then the status form of the P-state status.
float SP3r2GetCPUMutilper(CPU& cpu);
// SP3r2, SP3r3. The P-state form of P-state 0.
float SP3r2GetCPUsetMutilper(CPU& cpu);

} // namespace amd
