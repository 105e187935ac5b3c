// AM5APU: construction and the operations it performs its own way.
#include "amd/AM5APU.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCoreCounts.h"

AM5APU::AM5APU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring AM5APU::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

void AM5APU::GetCPUMaxMinRatio(float* max, float* min) {
    CPU::GetCPUMaxMinRatio(max, min);
}

float AM5APU::GetCPUMutilper() {
    return CPU::GetCPUMutilper();
}

void AM5APU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    amd::AM5GetCoreAndThreadCount(*this, cores, threads);
}

void AM5APU::SetCPUMutilper(float, u8, u8) {}

void AM5APU::SetPB1Ratio(float ratio) {
    CPU::SetPB1Ratio(ratio);
}

void AM5APU::SetPB2Ratio(float ratio) {
    CPU::SetPB2Ratio(ratio);
}

float AM5APU::GetCPUsetMutilper() {
    return CPU::GetCPUsetMutilper();
}

double AM5APU::GetCoreClock() {
    return amd::AM4GetCoreClock(*this);
}

float AM5APU::GetAPUFrequency() {
    return amd::FM2GetAPUFrequency(*this);
}

u32 AM5APU::GetCoreNum() {
    return amd::AM3PlusGetCoreNum(*this);
}

u32 AM5APU::GetTDP() {
    return amd::AM5GetTDP(*this);
}

bool AM5APU::bX3DCPU() {
    return CPU::bX3DCPU();
}
