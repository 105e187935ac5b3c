// Multiplier bodies shared by several Intel models.
#include "intel/IntelMultipliers.h"

namespace intel {

void SandyBridgeSetCPUMutilper(CPU&, float, u8, u8) {}

void AlderLakeSetCPUMutilper(CPU&, float, u8, u8) {}

float SandyBridgeGetCPUsetMutilper(CPU& cpu) {
    return cpu.CPU::GetCPUsetMutilper();
}

float HaswellGetCPUsetMutilper(CPU& cpu) {
    return cpu.CPU::GetCPUsetMutilper();
}

} // namespace intel
