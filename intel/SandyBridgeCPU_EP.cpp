// SandyBridgeCPU_EP: construction and the operations it performs its own way.
#include "intel/SandyBridgeCPU_EP.h"

#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

SandyBridgeCPU_EP::SandyBridgeCPU_EP(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring SandyBridgeCPU_EP::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

void SandyBridgeCPU_EP::SetCPUMutilper(float, u8, u8) {}

float SandyBridgeCPU_EP::GetCPUsetMutilper() {
    return intel::SandyBridgeGetCPUsetMutilper(*this);
}

u32 SandyBridgeCPU_EP::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SandyBridgeCPU_EP::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SandyBridgeCPU_EP::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
