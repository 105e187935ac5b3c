// FM2APU: construction and the operations it performs its own way.
#include "amd/FM2APU.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCoreCounts.h"

FM2APU::FM2APU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring FM2APU::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

void FM2APU::GetCPUMaxMinRatio(float* max, float* min) {
    CPU::GetCPUMaxMinRatio(max, min);
}

float FM2APU::GetCPUMutilper() {
    return CPU::GetCPUMutilper();
}

void FM2APU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    amd::AM3PlusGetCoreAndThreadCount(*this, cores, threads);
}

void FM2APU::SetCPUMutilper(float, u8, u8) {}

void FM2APU::SetPB0Ratio(float ratio) {
    CPU::SetPB0Ratio(ratio);
}

void FM2APU::SetPB1Ratio(float ratio) {
    CPU::SetPB1Ratio(ratio);
}

void FM2APU::SetPB2Ratio(float ratio) {
    CPU::SetPB2Ratio(ratio);
}

float FM2APU::GetCPUsetMutilper() {
    return CPU::GetCPUsetMutilper();
}

double FM2APU::GetCoreClock() {
    return CPU::GetCoreClock();
}

void FM2APU::SetCoreClock(double mhz) {
    CPU::SetCoreClock(mhz);
}

float FM2APU::GetAPUFrequency() {
    return amd::FM2GetAPUFrequency(*this);
}

u32 FM2APU::GetCoreNum() {
    return amd::AM3PlusGetCoreNum(*this);
}

u32 FM2APU::GetTDP() {
    return CPU::GetTDP();
}
