// AM3PlusCPU: construction and the operations it performs its own way.
#include "amd/AM3PlusCPU.h"

#include "amd/AmdCoreCounts.h"

AM3PlusCPU::AM3PlusCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring AM3PlusCPU::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

void AM3PlusCPU::GetCPUMaxMinRatio(float* max, float* min) {
    CPU::GetCPUMaxMinRatio(max, min);
}

float AM3PlusCPU::GetCPUMutilper() {
    return CPU::GetCPUMutilper();
}

void AM3PlusCPU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    amd::AM3PlusGetCoreAndThreadCount(*this, cores, threads);
}

void AM3PlusCPU::SetCPUMutilper(float, u8, u8) {}

void AM3PlusCPU::SetPB0Ratio(float ratio) {
    CPU::SetPB0Ratio(ratio);
}

void AM3PlusCPU::SetPB1Ratio(float ratio) {
    CPU::SetPB1Ratio(ratio);
}

float AM3PlusCPU::GetCPUsetMutilper() {
    return CPU::GetCPUsetMutilper();
}

u32 AM3PlusCPU::GetCoreNum() {
    return amd::AM3PlusGetCoreNum(*this);
}

u32 AM3PlusCPU::GetTDP() {
    return CPU::GetTDP();
}
