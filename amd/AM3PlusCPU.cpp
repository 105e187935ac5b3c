// AM3PlusCPU: construction and the operations it performs its own way.
#include "amd/AM3PlusCPU.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCodeNames.h"
#include "amd/AmdCoreCounts.h"
#include "amd/AmdInfoText.h"
#include "amd/Fam15hPState.h"
#include "cpu/InfoText.h"
#include "cpu/ReadMsrPair.h"

namespace {

// Reads a P-state definition into the scratch pair and writes it back with
// the new FID and DID, the high half as read. No P-state command.
void RewriteFidDid(CPU& cpu, u32 msr, amd::FidDid code) {
    ReadMsrPair(cpu.m_hwTable, msr, &cpu.m_msrLow, &cpu.m_msrHigh);
    cpu.m_hwTable->WriteMsr(msr, amd::PlaceFidDid(cpu.m_msrLow, code), cpu.m_msrHigh);
}

constexpr wchar_t INSTRUCTION_SETS_15H[] =
    L"MMX(+),SSE(1,2,3,3S,4.1,4.2,,4A),x86-64, AMD-V, AES, AVX, XOP";
constexpr wchar_t INSTRUCTION_SETS_10H[] = L"MMX(+),3DNow!(+), SSE(1,2,3,4A),x86-64, AMD-V";

// Every occurrence of `word` removed; the blanks around it stay.
std::wstring Without(std::wstring text, const wchar_t* word) {
    const std::wstring cut(word);
    for (size_t at = text.find(cut); at != std::wstring::npos; at = text.find(cut, at)) {
        text.erase(at, cut.size());
    }
    return text;
}

// Family 15h: the brand text up to and including its first "(tm)", without
// that mark; the first three characters when it has none.
std::wstring FxCodeName(const std::wstring& brand) {
    if (!infotext::Contains(brand, amd::codename::kFX)) {
        return amd::codename::kFX;
    }
    const size_t mark = brand.find(amd::codename::kWordTrademark);
    const size_t length = mark == std::wstring::npos ? 3 : mark + 4;
    return Without(brand.substr(0, length), amd::codename::kWordTrademark);
}

// The revision format of a model (extended model x 16 + model), or null.
const wchar_t* RevisionFormat(u32 model, bool family15h) {
    if (family15h) {
        switch (model) {
        case 0:
            return L"OR-A";
        case 1:
            return L"OR-B";
        case 2:
            return L"OR-C";
        default:
            return nullptr;
        }
    }
    switch (model) {
    case 0:
        return L"A";
    case 2:
        return L"B";
    case 4:
        return L"RB-C";
    case 5:
        return L"BL-C";
    case 6:
        return L"DA-C";
    case 8:
    case 9:
        return L"D";
    case 10:
        return L"E";
    default:
        return nullptr;
    }
}

} // namespace

AM3PlusCPU::AM3PlusCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring AM3PlusCPU::GetCPUInfo(int item) {
    std::wstring text;
    if (amd::CommonInfoText(*this, item, amd::SampleMark::Omit, text)) {
        return text;
    }
    const bool family15h = bAM3Plus();
    switch (item) {
    case CPUInfoItem::CodeName: {
        const std::wstring brand = GetCPUInfo(CPUInfoItem::BrandStringCopy);
        if (family15h) {
            return FxCodeName(brand);
        }
        return Without(Without(brand, amd::codename::kWordProcessor),
                       amd::codename::kWordTrademark);
    }
    case CPUInfoItem::Socket:
        return family15h ? L"Socket AM3+ (942)" : L"Socket AM3 (938)";
    case CPUInfoItem::ProcessNode:
        return family15h ? L"32 nm" : L"45 nm";
    case CPUInfoItem::Revision: {
        const u32 eax = platform::GetOs().Cpuid(1, 0).eax;
        const u32 model = ((eax & BuildBitMask(19, 16, false)) >> 16) * 16 + ((eax >> 4) & 0xF);
        const wchar_t* format = RevisionFormat(model, family15h);
        if (format == nullptr) {
            return text;
        }
        // The stepping as one upper-case hexadecimal digit.
        return std::wstring(format) + L"0123456789ABCDEF"[eax & 0xF];
    }
    case CPUInfoItem::InstructionSets:
        return family15h ? INSTRUCTION_SETS_15H : INSTRUCTION_SETS_10H;
    case CPUInfoItem::L1DataCache:
    case CPUInfoItem::L1InstructionCache:
    case CPUInfoItem::L2Cache:
        return amd::FamilyCacheText(*this, item);
    case CPUInfoItem::L3Cache:
        return amd::WmiL3CacheText(*this);
    default:
        return text;
    }
}

void AM3PlusCPU::GetCPUMaxMinRatio(float* max, float* min) {
    // The status register's high half stays in the scratch pair.
    u32 low = 0;
    ReadMsrPair(m_hwTable, amd::MSR_COFVID_STATUS, &low, &m_msrHigh);
    const u32 maxFrequency = amd::CofvidMaxFrequencyField(m_msrHigh);
    const u32 code = amd::Fam15hRatioCode(amd::ReadFam15hMaxRatioByte(*this));
    *min = 4.0f;
    // Half the firmware code, the remainder dropped.
    *max = maxFrequency != 0 ? static_cast<float>(code >> 1) : 32.5f;
}

float AM3PlusCPU::GetCPUMutilper() {
    u32 low = 0;
    u32 high = 0;
    ReadMsrPair(m_hwTable, amd::MSR_COFVID_STATUS, &low, &high);
    return amd::Am3FidDidRatio(low);
}

void AM3PlusCPU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    amd::AM3PlusGetCoreAndThreadCount(*this, cores, threads);
}

void AM3PlusCPU::SetCPUMutilper(float ratio, u8, u8) {
    amd::FidDid code;
    if (ratio == -1.0f || !amd::Am3FidDidForRatio(ratio, amd::Am3Step::Double, &code)) {
        return;
    }
    // The target is the first P-state that is not a boost state; the command
    // before the change names the P-state just above it.
    u32 target = amd::MSR_PSTATE_DEF_0;
    u32 command = 1;
    if (amd::HasCorePerformanceBoost()) {
        const u32 pstate =
            amd::FirstNonBoostPState(amd::BoostStateCount(amd::ReadBoostControl(*this)));
        target = amd::MSR_PSTATE_DEF_0 + pstate;
        command = pstate + 1;
    }
    amd::WritePStateCommand(*this, command);
    RewriteFidDid(*this, target, code);
    amd::WritePStateCommand(*this, 1);
}

void AM3PlusCPU::SetPB0Ratio(float ratio) {
    amd::FidDid code;
    if (ratio == -1.0f || !amd::Am3FidDidForRatio(ratio, amd::Am3Step::Single, &code)) {
        return;
    }
    RewriteFidDid(*this, amd::MSR_PSTATE_DEF_0, code);
}

void AM3PlusCPU::SetPB1Ratio(float ratio) {
    amd::FidDid code;
    if (ratio == -1.0f || !amd::Am3FidDidForRatio(ratio, amd::Am3Step::Single, &code)) {
        return;
    }
    RewriteFidDid(*this, amd::MSR_PSTATE_DEF_0 + 1, code);
}

float AM3PlusCPU::GetCPUsetMutilper() {
    u32 msr = amd::MSR_PSTATE_DEF_0;
    if (amd::HasCorePerformanceBoost()) {
        msr = amd::MSR_PSTATE_DEF_0 +
              amd::FirstNonBoostPState(amd::BoostStateCount(amd::ReadBoostControl(*this)));
    }
    u32 low = 0;
    u32 high = 0;
    ReadMsrPair(m_hwTable, msr, &low, &high);
    return amd::Am3FidDidRatio(low);
}

u32 AM3PlusCPU::GetCoreNum() {
    return amd::AM3PlusGetCoreNum(*this);
}

u32 AM3PlusCPU::GetTDP() {
    return amd::AM3PlusGetTDP(*this, amd::TdpRounding::Nearest);
}
