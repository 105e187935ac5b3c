// Zen P-state ratio readings shared by the SP3r2 and SP3r3 models.
#include "amd/ZenPStateReading.h"

namespace amd {

void SP3r2GetCPUMaxMinRatio(CPU& cpu, float* max, float* min) {
    cpu.CPU::GetCPUMaxMinRatio(max, min);
}

float SP3r2GetCPUMutilper(CPU& cpu) {
    return cpu.CPU::GetCPUMutilper();
}

float SP3r2GetCPUsetMutilper(CPU& cpu) {
    return cpu.CPU::GetCPUsetMutilper();
}

} // namespace amd
