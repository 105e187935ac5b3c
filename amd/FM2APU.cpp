// FM2APU: construction and the operations it performs its own way.
#include "amd/FM2APU.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCodeNames.h"
#include "amd/AmdCoreCounts.h"
#include "amd/AmdInfoText.h"
#include "cpu/InfoText.h"

namespace {

// FM2+ parts: family 15h models 30h and 38h.
constexpr u32 MODEL_MASK = 0xFF0FF0;
constexpr u32 FM2_PLUS_MODEL_30H = 0x630F00;
constexpr u32 FM2_PLUS_MODEL_38H = 0x630F80;

constexpr wchar_t INSTRUCTION_SETS[] =
    L"MMX(+),3DNow!(+), SSE(1,2,3,4.1,4.2,4A),x86-64, AMD-V, AES, AVX, XOP, FMA(3,4)";

bool IsFm2Plus() {
    const u32 sig = platform::GetOs().Cpuid(1, 0).eax & MODEL_MASK;
    return sig == FM2_PLUS_MODEL_30H || sig == FM2_PLUS_MODEL_38H;
}

// The brand text before the word that follows the model name, without the
// character just before the word; false when the word is absent.
bool ModelNameBefore(const std::wstring& brand, const wchar_t* word, std::wstring& name) {
    const size_t at = brand.find(word);
    if (at == std::wstring::npos) {
        return false;
    }
    name = at == 0 ? std::wstring() : brand.substr(0, at - 1);
    return true;
}

} // namespace

FM2APU::FM2APU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring FM2APU::GetCPUInfo(int item) {
    std::wstring text;
    if (amd::CommonInfoText(*this, item, amd::SampleMark::Append, text)) {
        return text;
    }
    switch (item) {
    case CPUInfoItem::CodeName: {
        const std::wstring brand = GetCPUInfo(CPUInfoItem::BrandStringCopy);
        if (ModelNameBefore(brand, amd::codename::kWordAPU, text) ||
            ModelNameBefore(brand, amd::codename::kWordRadeon, text)) {
            return text;
        }
        return amd::codename::kAmdK15;
    }
    case CPUInfoItem::Socket:
        return IsFm2Plus() ? L"Socket FM2+ (906)" : L"Socket FM2 (904)";
    case CPUInfoItem::ProcessNode:
        return IsFm2Plus() ? L"28 nm" : L"32 nm";
    case CPUInfoItem::Revision:
        return amd::SampleRevisionText(*this);
    case CPUInfoItem::InstructionSets:
        return INSTRUCTION_SETS;
    case CPUInfoItem::L1InstructionCache:
        if (IsFm2Plus()) {
            return infotext::CountText(L"%d x 96 KBytes", amd::HalfCacheCount(*this));
        }
        return amd::FamilyCacheText(*this, item);
    case CPUInfoItem::L1DataCache:
    case CPUInfoItem::L2Cache:
        return amd::FamilyCacheText(*this, item);
    case CPUInfoItem::L3Cache:
        return amd::WmiL3CacheText(*this);
    default:
        return text;
    }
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
