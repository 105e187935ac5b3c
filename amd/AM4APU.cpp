// AM4APU: construction and the operations it performs its own way.
#include "amd/AM4APU.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCoreCounts.h"

namespace {

// Family 15h model 65h, stepping and the high extended-family nibble cleared.
constexpr u32 BRISTOL_RIDGE_SIGNATURE = 0x660F50;

} // namespace

AM4APU::AM4APU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring AM4APU::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

void AM4APU::GetCPUMaxMinRatio(float* max, float* min) {
    CPU::GetCPUMaxMinRatio(max, min);
}

float AM4APU::GetCPUMutilper() {
    return CPU::GetCPUMutilper();
}

void AM4APU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    // Bristol Ridge has one thread per core.
    if ((platform::GetOs().Cpuid(1, 0).eax & 0xFF0FF0) == BRISTOL_RIDGE_SIGNATURE) {
        amd::AM3PlusGetCoreAndThreadCount(*this, cores, threads);
    } else {
        amd::AM5GetCoreAndThreadCount(*this, cores, threads);
    }
}

void AM4APU::SetCPUMutilper(float, u8, u8) {}

void AM4APU::SetPB1Ratio(float ratio) {
    CPU::SetPB1Ratio(ratio);
}

void AM4APU::SetPB2Ratio(float ratio) {
    CPU::SetPB2Ratio(ratio);
}

float AM4APU::GetCPUsetMutilper() {
    return CPU::GetCPUsetMutilper();
}

double AM4APU::GetCoreClock() {
    return amd::AM4GetCoreClock(*this);
}

float AM4APU::GetAPUFrequency() {
    return amd::FM2GetAPUFrequency(*this);
}

u32 AM4APU::GetCoreNum() {
    return amd::AM3PlusGetCoreNum(*this);
}

u32 AM4APU::GetTDP() {
    return CPU::GetTDP();
}

bool AM4APU::bX3DCPU() {
    return CPU::bX3DCPU();
}
