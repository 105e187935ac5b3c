// HaswellCPU_EP: construction and the operations it performs its own way.
#include "intel/HaswellCPU_EP.h"

#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

HaswellCPU_EP::HaswellCPU_EP(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring HaswellCPU_EP::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

u32 HaswellCPU_EP::GetCPUTurboRatio(u8 ratios[32]) {
    return CPU::GetCPUTurboRatio(ratios);
}

void HaswellCPU_EP::SetCPUTurboRatio(int index, u8 ratio) {
    CPU::SetCPUTurboRatio(index, ratio);
}

void HaswellCPU_EP::SetCPUMutilper(float, u8, u8) {}

float HaswellCPU_EP::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 HaswellCPU_EP::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void HaswellCPU_EP::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    CPU::SetPowerLimit(pl2Watts, pl1Watts, pl1WindowSeconds);
}

void HaswellCPU_EP::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
