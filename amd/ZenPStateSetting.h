// Zen P-state ratio settings of the AM4APU, AM5APU, SP3r2 and SP3r3 models.
// Each body serves the classes named beside it; their overrides delegate here.
//
// A ratio of exactly -1.0 is no change: the body touches nothing. A ratio
// whose codes do not fit their fields (NaN, infinite, negative, a FID of 0
// or above 255, a DFS above 62, a family 1Ah word of 0) is refused the same
// way. A body that picks its path by code name takes the class's code-name
// rule.
#pragma once

#include "amd/ZenPState.h"
#include "cpu/CPU.h"

namespace amd {

// AM4APU. Codes by the Raven rule on Raven Ridge, else by the divisor search;
// altPath non-zero: the capped firmware VID code and the SMN P-state words;
// else P-state 0 through its register.
void AM4SetCPUMutilper(CPU& cpu, CodeNameRule codeName, float ratio, u8 altPath);
// AM4APU (SetPB1Ratio: P-state 1, SetPB2Ratio: P-state 2). Codes as above,
// written through the P-state's register.
void AM4SetPStateRatio(CPU& cpu, CodeNameRule codeName, u32 pstate, float ratio);

// AM5APU. Granite: the family 1Ah word into the SMN P-state words, whatever
// altPath says; else codes by the divisor search, written as AM4APU writes
// them.
void AM5SetCPUMutilper(CPU& cpu, CodeNameRule codeName, float ratio, u8 altPath);
// AM5APU (SetPB1Ratio, SetPB2Ratio). Codes by the divisor search, written
// through the P-state's register.
void AM5SetPStateRatio(CPU& cpu, u32 pstate, float ratio);

// SP3r2. DFS 8 and FID = ratio * 4; altPath non-zero: the capped firmware
// VID code and the SMN P-state words; else P-state 0 through its register.
void SP3r2SetCPUMutilper(CPU& cpu, float ratio, u8 altPath);
// SP3r3. P-state 0 merged: the VID code and the other upper bits kept.
void SP3r3SetCPUMutilper(CPU& cpu, float ratio);

// SP3r2, SP3r3. P-state 1 merged.
void SP3r2SetPB1Ratio(CPU& cpu, float ratio);
// SP3r2, SP3r3. P-state 2 merged.
void SP3r2SetPB2Ratio(CPU& cpu, float ratio);

} // namespace amd
