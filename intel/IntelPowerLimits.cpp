// TDP, power-limit and current-limit bodies shared by several Intel models.
#include "intel/IntelPowerLimits.h"

namespace intel {

u32 SandyBridgeGetTDP(CPU& cpu) {
    return cpu.CPU::GetTDP();
}

void SkyLakeGetPowerLimit(CPU& cpu, u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    cpu.CPU::GetPowerLimit(pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SandyBridgeSetPowerLimit(CPU& cpu, int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    cpu.CPU::SetPowerLimit(pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeSetPowerLimit(CPU& cpu, int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    cpu.CPU::SetPowerLimit(pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeGetCurrentLimit(CPU& cpu, u32* amps) {
    cpu.CPU::GetCurrentLimit(amps);
}

void AlderLakeGetCurrentLimit(CPU& cpu, u32* amps) {
    cpu.CPU::GetCurrentLimit(amps);
}

void SandyBridgeSetCurrentLimit(CPU& cpu, u32 amps) {
    cpu.CPU::SetCurrentLimit(amps);
}

void AlderLakeSetCurrentLimit(CPU& cpu, u32 amps) {
    cpu.CPU::SetCurrentLimit(amps);
}

} // namespace intel
