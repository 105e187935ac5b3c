// SP3r3: construction and the operations it performs its own way.
#include "amd/SP3r3.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCodeNames.h"
#include "amd/AmdCoreCounts.h"
#include "amd/AmdInfoText.h"
#include "amd/ZenPStateReading.h"
#include "amd/ZenPStateSetting.h"

// The table is stored before the two calls below, since both work through this object. Virtual
// calls made here resolve to this class's own versions, even while a derived object is being
// built.
SP3r3::SP3r3(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring SP3r3::GetCPUInfo(int item) {
    std::wstring text;
    // The shared helper answers first; the switch sees only the items it declined, and an unknown
    // item returns the text as the helper left it.
    if (amd::ThreadripperInfoText(*this, item, amd::L3Column::SP3r3, text)) {
        return text;
    }
    switch (item) {
    case CPUInfoItem::CodeName:
        return amd::codename::kCastlePeak;
    case CPUInfoItem::Socket:
        return L"Socket SP3r3 (4094)";
    case CPUInfoItem::ProcessNode:
        return L"7 nm";
    default:
        return text;
    }
}

void SP3r3::GetCPUMaxMinRatio(float* max, float* min) {
    amd::SP3r2GetCPUMaxMinRatio(*this, max, min);
}

float SP3r3::GetCPUMutilper() {
    return amd::SP3r2GetCPUMutilper(*this);
}

void SP3r3::GetCoreAndThreadCount(u32* cores, u32* threads) {
    amd::AM5GetCoreAndThreadCount(*this, cores, threads);
}

// Both byte arguments are ignored, so the setting goes through P-state 0's register whatever they
// hold. A ratio of 40.0 becomes FID 160 (4000 / 25) with DFS 8.
void SP3r3::SetCPUMutilper(float ratio, u8, u8) {
    amd::SP3r3SetCPUMutilper(*this, ratio);
}

void SP3r3::SetPB1Ratio(float ratio) {
    amd::SP3r2SetPB1Ratio(*this, ratio);
}

void SP3r3::SetPB2Ratio(float ratio) {
    amd::SP3r2SetPB2Ratio(*this, ratio);
}

float SP3r3::GetCPUsetMutilper() {
    return amd::SP3r2GetCPUsetMutilper(*this);
}

double SP3r3::GetCoreClock() {
    return amd::AM4GetCoreClock(*this);
}

float SP3r3::GetAPUFrequency() {
    return amd::FM2GetAPUFrequency(*this);
}

u32 SP3r3::GetCoreNum() {
    return amd::SP3r2GetCoreNum(*this);
}

u32 SP3r3::GetTDP() {
    return amd::AM5GetTDP(*this);
}
