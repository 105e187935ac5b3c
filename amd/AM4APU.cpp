// AM4APU: construction and the operations it performs its own way.
#include "amd/AM4APU.h"

#include "amd/AmdClocks.h"
#include "amd/AmdCodeNames.h"
#include "amd/AmdCoreCounts.h"
#include "amd/AmdInfoText.h"
#include "amd/ZenPState.h"
#include "amd/ZenPStateReading.h"
#include "amd/ZenPStateSetting.h"
#include "cpu/InfoText.h"

namespace {

// Family 15h model 65h, stepping and the high extended-family nibble cleared.
constexpr u32 BRISTOL_RIDGE_SIGNATURE = 0x660F50;

// Masks of the CPUID leaf-1 signature: family and model; family and extended
// model (sixteen models); extended family and extended model only.
constexpr u32 MODEL_MASK = 0xFF0FF0;
constexpr u32 MODEL_GROUP_MASK = 0xFF0F00;
constexpr u32 EXTENDED_MASK = 0xFF0000;

constexpr u32 FAMILY_17H_MODEL_0X = 0x800000;
constexpr u32 FAMILY_17H_MODEL_1X = 0x810000;
constexpr u32 PINNACLE_RIDGE_SIGNATURE = 0x800F80;
constexpr u32 PICASSO_SIGNATURE = 0x810F80;
// Same number as RENOIR_GROUP but compared under MODEL_MASK, so it accepts one model, while the
// group accepts all sixteen of that extended model.
constexpr u32 RENOIR_SIGNATURE = 0x860F00;
constexpr u32 RENOIR_GROUP = 0x860F00;
constexpr u32 MATISSE_GROUP = 0x870F00;
constexpr u32 VERMEER_GROUP = 0xA20F00;
constexpr u32 CEZANNE_GROUP = 0xA50F00;

// SMN: the power limit of Matisse and Vermeer (bits 19:12, watts), and the
// stacked-cache flag (bit 16).
constexpr u32 SMN_TDP_ZEN2 = 0x5D2B8;
constexpr u32 SMN_STACKED_CACHE = 0x5D3C0;

constexpr wchar_t INSTRUCTION_SETS[] =
    L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2),XOP,FMA(3,4)";

// The stepping is still in the low four bits, so callers mask before comparing: 0x810F81 equals
// PICASSO_SIGNATURE only after MODEL_MASK makes it 0x810F80.
u32 Signature() {
    return platform::GetOs().Cpuid(1, 0).eax;
}

// The code-name rules, first match wins. GetCPUInfo item 2 and every
// operation that picks its path by code name decide it here.
const wchar_t* CodeNameText(u32 sig) {
    if ((sig & MODEL_MASK) == BRISTOL_RIDGE_SIGNATURE) {
        return amd::codename::kBristolRidge;
    }
    // One model of this range has its own name and the rest share the other: 0x800F82 masks to
    // 0x800F80, Pinnacle Ridge, while 0x800F11 masks to 0x800F10, Summit Ridge.
    if ((sig & EXTENDED_MASK) == FAMILY_17H_MODEL_0X) {
        return (sig & MODEL_MASK) == PINNACLE_RIDGE_SIGNATURE ? amd::codename::kPinnacleRidge
                                                              : amd::codename::kSummitRidge;
    }
    if ((sig & EXTENDED_MASK) == FAMILY_17H_MODEL_1X) {
        return (sig & MODEL_MASK) == PICASSO_SIGNATURE ? amd::codename::kPicasso
                                                       : amd::codename::kRavenRidge;
    }
    if ((sig & MODEL_MASK) == RENOIR_SIGNATURE) {
        return amd::codename::kRenoir;
    }
    switch (sig & MODEL_GROUP_MASK) {
    case MATISSE_GROUP:
        return amd::codename::kMatisse;
    case VERMEER_GROUP:
        return amd::codename::kVermeer;
    case CEZANNE_GROUP:
        return amd::codename::kCezanne;
    // A text rather than null, so a substring test on the code name simply finds no match.
    default:
        return amd::codename::kUnknown;
    }
}

// The code name of the processor the current CPUID leaf 1 describes.
const wchar_t* CodeName() {
    // Takes no argument because the shared AM4 bodies and CodeNameContains receive it as a
    // callback.
    return CodeNameText(Signature());
}

const wchar_t* ProcessNodeText(u32 sig) {
    if ((sig & MODEL_MASK) == BRISTOL_RIDGE_SIGNATURE) {
        return L"28 nm";
    }
    if ((sig & MODEL_MASK) == PINNACLE_RIDGE_SIGNATURE || (sig & MODEL_MASK) == PICASSO_SIGNATURE) {
        return L"12 nm";
    }
    const u32 group = sig & MODEL_GROUP_MASK;
    if (group == RENOIR_GROUP || group == MATISSE_GROUP || group == VERMEER_GROUP) {
        return L"7 nm";
    }
    return L"14 nm";
}

std::wstring L1InstructionText(const CPU& cpu, u32 sig) {
    if ((sig & MODEL_MASK) == BRISTOL_RIDGE_SIGNATURE) {
        return infotext::CountText(L"%d x 96 KBytes", amd::HalfCacheCount(cpu));
    }
    const u32 group = sig & MODEL_GROUP_MASK;
    if (group == RENOIR_GROUP || group == MATISSE_GROUP) {
        return infotext::CountText(L"%d x 32 KBytes", amd::CacheCount(cpu));
    }
    if (group == VERMEER_GROUP) {
        return infotext::CountText(L"%d x 32 KBytes", static_cast<int>(cpu.m_threadCount));
    }
    return infotext::CountText(L"%d x 64 KBytes", amd::CacheCount(cpu));
}

int L2Count(const CPU& cpu, u32 sig) {
    if ((sig & MODEL_MASK) == BRISTOL_RIDGE_SIGNATURE) {
        return amd::HalfCacheCount(cpu);
    }
    if ((sig & MODEL_GROUP_MASK) == VERMEER_GROUP) {
        return static_cast<int>(cpu.m_threadCount);
    }
    return amd::CacheCount(cpu);
}

std::wstring L3Text(const CPU& cpu, u32 sig) {
    if ((sig & MODEL_MASK) == BRISTOL_RIDGE_SIGNATURE) {
        return std::wstring();
    }
    if ((sig & EXTENDED_MASK) == FAMILY_17H_MODEL_1X) {
        return amd::L3CacheText(amd::L3Column::Short);
    }
    const u32 group = sig & MODEL_GROUP_MASK;
    if (group == RENOIR_GROUP) {
        // GetCoreAndThreadCount fills m_coreCountCopy, so it must have run before this text is
        // asked for.
        return cpu.m_coreCountCopy == 6 || cpu.m_coreCountCopy == 8 ? L"2 x 4 MBytes"
                                                                    : L"1 x 4 MBytes";
    }
    if (group == VERMEER_GROUP) {
        return L"2 x 32 MBytes";
    }
    return amd::L3CacheText(amd::L3Column::Desktop);
}

} // namespace

// The table is stored first so that the calls below can reach the hardware through it. Both calls
// bind to this class's own overrides, since virtual calls in a constructor do not reach a derived
// class. The last one also fills m_coreCountCopy, which L3Text reads.
AM4APU::AM4APU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring AM4APU::GetCPUInfo(int item) {
    std::wstring text;
    // Items with a shared AMD answer end here; a false result leaves the item to the switch below.
    if (amd::CommonInfoText(*this, item, amd::SampleMark::Append, text)) {
        return text;
    }
    const u32 sig = Signature();
    switch (item) {
    case CPUInfoItem::CodeName:
        return CodeNameText(sig);
    case CPUInfoItem::Socket:
        return L"Socket AM4 (1331)";
    case CPUInfoItem::ProcessNode:
        return ProcessNodeText(sig);
    case CPUInfoItem::Revision:
        return amd::SampleRevisionText(*this);
    case CPUInfoItem::InstructionSets:
        return INSTRUCTION_SETS;
    case CPUInfoItem::L1DataCache:
        return infotext::CountText(L"%d x 32 KBytes", amd::CacheCount(*this));
    case CPUInfoItem::L1InstructionCache:
        return L1InstructionText(*this, sig);
    case CPUInfoItem::L2Cache:
        return amd::L2CacheText(L2Count(*this, sig));
    case CPUInfoItem::L3Cache:
        return L3Text(*this, sig);
    default:
        return text;
    }
}

void AM4APU::GetCPUMaxMinRatio(float* max, float* min) {
    amd::AM4GetCPUMaxMinRatio(*this, CodeName, max, min);
}

float AM4APU::GetCPUMutilper() {
    return amd::AM4GetCPUMutilper(*this, CodeName);
}

// Either body also stores the core count in m_coreCountCopy. The second divides: 16 logical
// processors and an EBX field of 1, meaning two threads per core, give 8 cores, where the first
// would report 16 for both.
void AM4APU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    // Bristol Ridge has one thread per core.
    if ((Signature() & MODEL_MASK) == BRISTOL_RIDGE_SIGNATURE) {
        amd::AM3PlusGetCoreAndThreadCount(*this, cores, threads);
    } else {
        amd::AM5GetCoreAndThreadCount(*this, cores, threads);
    }
}

void AM4APU::SetCPUMutilper(float ratio, u8 altPath, u8) {
    amd::AM4SetCPUMutilper(*this, CodeName, ratio, altPath);
}

// The 1 is the P-state index; SetPB2Ratio differs only in passing 2.
void AM4APU::SetPB1Ratio(float ratio) {
    amd::AM4SetPStateRatio(*this, CodeName, 1, ratio);
}

void AM4APU::SetPB2Ratio(float ratio) {
    amd::AM4SetPStateRatio(*this, CodeName, 2, ratio);
}

float AM4APU::GetCPUsetMutilper() {
    return amd::AM4GetCPUsetMutilper(*this, CodeName);
}

// A fixed 100.0, not a measurement; FM2GetAPUFrequency takes its reference clock from this
// override.
double AM4APU::GetCoreClock() {
    return amd::AM4GetCoreClock(*this);
}

// The shared body reads a divisor only for the graphics signatures it lists. None of the
// signatures named here is among them, so for those the result is 0.0f, no clock to report.
float AM4APU::GetAPUFrequency() {
    return amd::FM2GetAPUFrequency(*this);
}

// Packed from bits 12, 13 and 15 of the northbridge capabilities register, independently of
// m_coreCount: bits 12 and 15 set give 1 + 4 = 5.
u32 AM4APU::GetCoreNum() {
    return amd::AM3PlusGetCoreNum(*this);
}

u32 AM4APU::GetTDP() {
    // The code name is asked for anew for each word.
    if (amd::CodeNameContains(CodeName, amd::codename::kMatisse) ||
        amd::CodeNameContains(CodeName, amd::codename::kVermeer)) {
        // A reading of 0x69000 gives 0x69, which is 105 W.
        return (ReadSMU(SMN_TDP_ZEN2, 0) >> 12) & 0xFF;
    }
    // Picasso's figure comes from the brand text, not from a register. The searched words end in a
    // blank, so the letter must close the model number: "00G with" matches the first word and
    // gives 65, and a brand with neither word gives 15.
    if (amd::CodeNameContains(CodeName, amd::codename::kPicasso)) {
        const std::wstring brand = GetCPUInfo(CPUInfoItem::BrandString);
        if (infotext::Contains(brand, amd::codename::kWord65WattModel)) {
            return 65;
        }
        if (infotext::Contains(brand, amd::codename::kWord35WattModel)) {
            return 35;
        }
        return 15;
    }
    // This register holds the watts one bit up, in bits 8:1: a reading of 0x82 gives 65.
    return amd::AM5GetTDP(*this);
}

bool AM4APU::bX3DCPU() {
    // Family 19h models 20h-2Fh only.
    if ((Signature() & MODEL_GROUP_MASK) != VERMEER_GROUP) {
        // Leaving before the read keeps bit 16 of that address from being taken for the flag on
        // other models.
        return false;
    }
    return ((ReadSMU(SMN_STACKED_CACHE, 0) >> 16) & 1) != 0;
}
