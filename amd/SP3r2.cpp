// SP3r2: construction and the operations it performs its own way.
#include "amd/SP3r2.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCodeNames.h"
#include "amd/AmdCoreCounts.h"
#include "amd/AmdInfoText.h"
#include "amd/ZenPStateReading.h"
#include "amd/ZenPStateSetting.h"

// Describes and controls one processor model almost wholly by forwarding to shared functions,
// which receive the object itself and work on its state. Only the code name, socket and process
// node are decided here, after the shared texts have declined an item. The constructor stores the
// hardware table before its other calls, because the functions they reach may need it.
SP3r2::SP3r2(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring SP3r2::GetCPUInfo(int item) {
    std::wstring text;
    // When this returns false the text is still empty, so an unknown item ends as an empty string.
    if (amd::ThreadripperInfoText(*this, item, amd::L3Column::SP3r2, text)) {
        return text;
    }
    switch (item) {
    case CPUInfoItem::CodeName:
        return amd::codename::kThreadripper;
    case CPUInfoItem::Socket:
        return L"Socket SP3r2 (4094)";
    // The mask drops the stepping: 0x800F82 becomes 0x800F80 and reads 12 nm, while 0x800F11
    // becomes 0x800F10 and reads 14 nm.
    case CPUInfoItem::ProcessNode:
        // Family 17h model 08h is the 12 nm part.
        return (platform::GetOs().Cpuid(1, 0).eax & 0xFF0FF0) == 0x800F80 ? L"12 nm" : L"14 nm";
    default:
        return text;
    }
}

void SP3r2::GetCPUMaxMinRatio(float* max, float* min) {
    amd::SP3r2GetCPUMaxMinRatio(*this, max, min);
}

float SP3r2::GetCPUMutilper() {
    return amd::SP3r2GetCPUMutilper(*this);
}

void SP3r2::GetCoreAndThreadCount(u32* cores, u32* threads) {
    amd::AM5GetCoreAndThreadCount(*this, cores, threads);
}

// The last argument is ignored; only altPath is passed on.
void SP3r2::SetCPUMutilper(float ratio, u8 altPath, u8) {
    amd::SP3r2SetCPUMutilper(*this, ratio, altPath);
}

void SP3r2::SetPB1Ratio(float ratio) {
    amd::SP3r2SetPB1Ratio(*this, ratio);
}

void SP3r2::SetPB2Ratio(float ratio) {
    amd::SP3r2SetPB2Ratio(*this, ratio);
}

float SP3r2::GetCPUsetMutilper() {
    return amd::SP3r2GetCPUsetMutilper(*this);
}

double SP3r2::GetCoreClock() {
    return amd::AM4GetCoreClock(*this);
}

float SP3r2::GetAPUFrequency() {
    return amd::FM2GetAPUFrequency(*this);
}

u32 SP3r2::GetCoreNum() {
    return amd::SP3r2GetCoreNum(*this);
}

u32 SP3r2::GetTDP() {
    return amd::AM5GetTDP(*this);
}
