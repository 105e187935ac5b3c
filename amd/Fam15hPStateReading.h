// Family 15h P-state readings shared by FM2APU and by AM4APU on Bristol Ridge.
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace amd {

// FM2APU; AM4APU on Bristol Ridge. The COFVID status register's
// maximum-frequency field decides: non-zero gives the firmware ratio code of
// the maximum (byte 0xAA, or 0xA5 when it reads 0), zero gives 63.0; the
// minimum is 8.0. The scratch pair is not touched.
void FM2GetCPUMaxMinRatio(CPU& cpu, float* max, float* min);

// FM2APU; AM4APU on Bristol Ridge. P-state command 0, then the family 15h
// FID/DID multiplier of the COFVID status register.
float FM2GetCPUMutilper(CPU& cpu);

} // namespace amd
