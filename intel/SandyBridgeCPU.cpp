// SandyBridgeCPU: construction and the operations it performs its own way.
#include "intel/SandyBridgeCPU.h"

#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

SandyBridgeCPU::SandyBridgeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    CPU::m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring SandyBridgeCPU::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

void SandyBridgeCPU::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    intel::SandyBridgeSetCPUMutilper(*this, ratio, altPath, maxRatio);
}

float SandyBridgeCPU::GetCPUsetMutilper() {
    return intel::SandyBridgeGetCPUsetMutilper(*this);
}

u32 SandyBridgeCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SandyBridgeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SandyBridgeCPU::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
