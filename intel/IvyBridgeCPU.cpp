// IvyBridgeCPU: construction and the operations it performs its own way.
#include "intel/IvyBridgeCPU.h"

#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

IvyBridgeCPU::IvyBridgeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring IvyBridgeCPU::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

void IvyBridgeCPU::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    intel::SandyBridgeSetCPUMutilper(*this, ratio, altPath, maxRatio);
}

float IvyBridgeCPU::GetCPUsetMutilper() {
    return intel::SandyBridgeGetCPUsetMutilper(*this);
}

u32 IvyBridgeCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void IvyBridgeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void IvyBridgeCPU::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
