// SkyLakeCPU: construction and the operations it performs its own way.
#include "intel/SkyLakeCPU.h"

#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

SkyLakeCPU::SkyLakeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring SkyLakeCPU::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

u32 SkyLakeCPU::GetCPUTurboRatio(u8 ratios[32]) {
    return CPU::GetCPUTurboRatio(ratios);
}

void SkyLakeCPU::SetCPUMutilper(float, u8, u8) {}

float SkyLakeCPU::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 SkyLakeCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SkyLakeCPU::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    intel::SkyLakeGetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SkyLakeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU::GetCurrentLimit(u32* amps) {
    intel::SkyLakeGetCurrentLimit(*this, amps);
}

void SkyLakeCPU::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
