// AM5APU: construction and the operations it performs its own way.
#include "amd/AM5APU.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCodeNames.h"
#include "amd/AmdCoreCounts.h"
#include "amd/AmdInfoText.h"
#include "amd/ZenPState.h"
#include "amd/ZenPStateReading.h"
#include "amd/ZenPStateSetting.h"
#include "cpu/InfoText.h"

namespace {

// The CPUID leaf-1 signature with the model nibble and stepping cleared.
constexpr u32 MODEL_GROUP_MASK = 0xFF0F00;
constexpr u32 RAPHAEL_GROUP = 0xA60F00;
constexpr u32 PHOENIX_GROUP = 0xA70F00;
constexpr u32 GRANITE_GROUP = 0xB40F00;

// SMN: the mask of the dies (bits 23:22) and each die's stacked-cache field,
// bits 26:23 (bits 28:26 on Granite), at die 0's address.
constexpr u32 SMN_DIE_MASK = 0x5D3BC;
constexpr u32 SMN_STACKED_CACHE = 0x30081CE0;
constexpr u32 SMN_STACKED_CACHE_GRANITE = 0x304A0064;

constexpr wchar_t INSTRUCTION_SETS[] =
    L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2,512F),FMA3,SHA";

// The code name of the processor the current CPUID leaf 1 describes.
// GetCPUInfo item 2 and every operation that picks its path by code name
// decide it here.
const wchar_t* CodeNameText() {
    switch (platform::GetOs().Cpuid(1, 0).eax & MODEL_GROUP_MASK) {
    case RAPHAEL_GROUP:
        return amd::codename::kRaphael;
    case PHOENIX_GROUP:
        return amd::codename::kPhoenix;
    case GRANITE_GROUP:
        return amd::codename::kGranite;
    default:
        return amd::codename::kUnknown;
    }
}

} // namespace

AM5APU::AM5APU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring AM5APU::GetCPUInfo(int item) {
    std::wstring text;
    if (amd::CommonInfoText(*this, item, amd::SampleMark::Append, text)) {
        return text;
    }
    switch (item) {
    case CPUInfoItem::CodeName:
        return CodeNameText();
    case CPUInfoItem::Socket:
        return L"Socket AM5 (1718)";
    case CPUInfoItem::ProcessNode:
        return L"5 nm";
    case CPUInfoItem::Revision:
        return amd::SampleRevisionText(*this);
    case CPUInfoItem::InstructionSets:
        return INSTRUCTION_SETS;
    case CPUInfoItem::L1DataCache:
    case CPUInfoItem::L1InstructionCache:
        return infotext::CountText(L"%d x 32 KBytes", amd::CacheCount(*this));
    case CPUInfoItem::L2Cache:
        return amd::L2CacheText(amd::CacheCount(*this));
    case CPUInfoItem::L3Cache:
        return amd::L3CacheText(amd::L3Column::Desktop);
    default:
        return text;
    }
}

void AM5APU::GetCPUMaxMinRatio(float* max, float* min) {
    amd::AM5GetCPUMaxMinRatio(*this, max, min);
}

float AM5APU::GetCPUMutilper() {
    return amd::AM5GetCPUMutilper(*this, CodeNameText);
}

void AM5APU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    amd::AM5GetCoreAndThreadCount(*this, cores, threads);
}

void AM5APU::SetCPUMutilper(float ratio, u8 altPath, u8) {
    amd::AM5SetCPUMutilper(*this, CodeNameText, ratio, altPath);
}

void AM5APU::SetPB1Ratio(float ratio) {
    amd::AM5SetPStateRatio(*this, 1, ratio);
}

void AM5APU::SetPB2Ratio(float ratio) {
    amd::AM5SetPStateRatio(*this, 2, ratio);
}

float AM5APU::GetCPUsetMutilper() {
    return amd::AM5GetCPUsetMutilper(*this, CodeNameText);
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
    const u32 dies = (ReadSMU(SMN_DIE_MASK, 0) >> 22) & 3;
    for (u32 die = 0; die < 2; ++die) {
        if ((dies & (1u << die)) == 0) {
            continue;
        }
        // The die's register sits at (die << 25) above die 0's.
        if (amd::CodeNameContains(CodeNameText, amd::codename::kGranite)) {
            if ((ReadSMU((die << 25) | SMN_STACKED_CACHE_GRANITE, 0) & 0x1C000000) != 0) {
                return true;
            }
        } else if ((ReadSMU((die << 25) | SMN_STACKED_CACHE, 0) & 0x07800000) != 0) {
            return true;
        }
    }
    return false;
}
