// SkyLakeCPU_X: construction and the operations it performs its own way.
#include "intel/SkyLakeCPU_X.h"

#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

SkyLakeCPU_X::SkyLakeCPU_X(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring SkyLakeCPU_X::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

u32 SkyLakeCPU_X::GetCPUTurboRatio(u8 ratios[32]) {
    return CPU::GetCPUTurboRatio(ratios);
}

void SkyLakeCPU_X::SetCPUMutilper(float, u8, u8) {}

float SkyLakeCPU_X::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 SkyLakeCPU_X::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SkyLakeCPU_X::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    CPU::GetPowerLimit(pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU_X::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU_X::GetCurrentLimit(u32* amps) {
    intel::SkyLakeGetCurrentLimit(*this, amps);
}

void SkyLakeCPU_X::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
