// Pieces of GetCPUInfo shared by the six AMD models.
#include "amd/AmdInfoText.h"

#include "amd/AmdCodeNames.h"
#include "cpu/InfoText.h"

namespace amd {

namespace {

// Builds display texts for numbered information items. A model's GetCPUInfo offers the item to
// CommonInfoText or ThreadripperInfoText first; true means the text is final, false hands the item
// back to the model's own switch. Cache texts join a count taken from the CPU object with a size
// that CPUID is asked for on each call. The copy of the brand item goes back through the object's
// virtual GetCPUInfo, so an override must not build BrandString from BrandStringCopy, or the calls
// would never end.
constexpr wchar_t SAMPLE_SUFFIX[] = L" (ES)";
constexpr wchar_t SAMPLE_REVISION[] = L"KV-A1";
constexpr wchar_t PRODUCTION_REVISION[] = L"A1";
constexpr wchar_t NO_L3_TEXT[] = L"N/A";

constexpr u32 CACHE_LEAF = 0x80000006;
constexpr u32 L2_1024_KB = 1024;
constexpr u32 L2_2048_KB = 2048;

} // namespace

bool CommonInfoText(CPU& cpu, int item, SampleMark mark, std::wstring& text) {
    // Out-of-range items count as answered, so a model's own switch does not see them.
    if (!infotext::InRange(item)) {
        text.clear();
        return true;
    }
    switch (item) {
    case CPUInfoItem::CpuidLeaf1:
        text = infotext::CpuidLeaf1Text();
        return true;
    case CPUInfoItem::BrandString:
        text = infotext::BrandText();
        // Only BrandString adds the suffix here; BrandStringCopy gets it through GetCPUInfo, so it
        // is not appended twice.
        if (mark == SampleMark::Append && infotext::Contains(text, codename::kWordSample)) {
            text += SAMPLE_SUFFIX;
        }
        return true;
    case CPUInfoItem::Reserved:
        text.clear();
        return true;
    case CPUInfoItem::BrandStringCopy:
        text = cpu.GetCPUInfo(CPUInfoItem::BrandString);
        return true;
    default:
        return false;
    }
}

bool ThreadripperInfoText(CPU& cpu, int item, L3Column column, std::wstring& text) {
    if (CommonInfoText(cpu, item, SampleMark::Append, text)) {
        return true;
    }
    switch (item) {
    case CPUInfoItem::Revision:
        text.clear();
        return true;
    case CPUInfoItem::InstructionSets:
        text = L"MMX(+),SSE(1,2,3,4.1,4.2,4A),x86-64,AMD-V,AES,AVX(1,2),FMA3,SHA";
        return true;
    case CPUInfoItem::L1DataCache:
        text = infotext::CountText(L"%d x 32 KBytes", CacheCount(cpu));
        return true;
    case CPUInfoItem::L1InstructionCache:
        text = infotext::CountText(L"%d x 64 KBytes", CacheCount(cpu));
        return true;
    case CPUInfoItem::L2Cache:
        text = L2CacheText(CacheCount(cpu));
        return true;
    case CPUInfoItem::L3Cache:
        text = L3CacheText(column);
        return true;
    default:
        // The text is still as the caller passed it, because CommonInfoText does not touch it when
        // it returns false.
        return false;
    }
}

std::wstring SampleRevisionText(CPU& cpu) {
    return infotext::Contains(cpu.GetCPUInfo(CPUInfoItem::BrandStringCopy), codename::kWordSample)
               ? SAMPLE_REVISION
               : PRODUCTION_REVISION;
}

int CacheCount(const CPU& cpu) {
    // Uses m_coreCountCopy, not m_coreCount, so the cache texts follow whatever was last stored in
    // the copy.
    return static_cast<int>(cpu.m_coreCountCopy);
}

int HalfCacheCount(const CPU& cpu) {
    return CacheCount(cpu) / 2;
}

std::wstring L2CacheText(int count) {
    // The upper half of ECX is the size in KB: 0x0400 there is 1024. Any size other than the two
    // tested, 0 included, ends in the 512 KB text.
    const u32 size = platform::GetOs().Cpuid(CACHE_LEAF, 0).ecx >> 16;
    if (size == L2_1024_KB) {
        return infotext::CountText(L"%d x 1024 KBytes", count);
    }
    if (size == L2_2048_KB) {
        return infotext::CountText(L"%d x 2048 KBytes", count);
    }
    return infotext::CountText(L"%d x 512 KBytes", count);
}

std::wstring L3CacheText(L3Column column) {
    // EDX counts 512 KB units, so 8 units make 4 MB. Counts of 1 to 8 read the same in every
    // column and are settled before the column matters.
    const int units = static_cast<int>(platform::GetOs().Cpuid(CACHE_LEAF, 0).edx >> 18);
    switch (units) {
    case 1:
        return L"512 KBytes";
    case 8:
        return L"1 x 4 MBytes";
    default:
        break;
    }
    if (units >= 2 && units <= 7) {
        return infotext::CountText(L"%d x 512 KBytes", units);
    }
    if (column == L3Column::Short) {
        return std::wstring();
    }
    // The column changes only how an equal total is split: 64 units are 32 MB, shown as 4 x 8 for
    // server parts and 2 x 16 for the others.
    const bool server = column == L3Column::SP3r2 || column == L3Column::SP3r3;
    switch (units) {
    case 16:
        return L"1 x 8 MBytes";
    case 32:
        return L"2 x 8 MBytes";
    case 64:
        return server ? L"4 x 8 MBytes" : L"2 x 16 MBytes";
    case 128:
        return server ? L"8 x 8 MBytes" : L"4 x 16 MBytes";
    case 256:
        return column == L3Column::SP3r3 ? L"16 x 8 MBytes" : std::wstring();
    default:
        break;
    }
    // 16 has already returned above, so this covers 9 to 15 and 17 to 31.
    if (units >= 9 && units <= 31) {
        return infotext::CountText(L"%d x 512 KBytes", units);
    }
    return std::wstring();
}

std::wstring FamilyCacheText(CPU& cpu, int item) {
    // Family 15h cores share an instruction cache and an L2 in pairs, hence the halved counts: 8
    // cores give 8 data caches but 4 of each shared one.
    const bool family15h = cpu.bAM3Plus();
    switch (item) {
    case CPUInfoItem::L1DataCache:
        return infotext::CountText(family15h ? L"%d x 16 KBytes" : L"%d x 64 KBytes",
                                   CacheCount(cpu));
    case CPUInfoItem::L1InstructionCache:
        return infotext::CountText(L"%d x 64 KBytes",
                                   family15h ? HalfCacheCount(cpu) : CacheCount(cpu));
    case CPUInfoItem::L2Cache:
        return family15h ? L2CacheText(HalfCacheCount(cpu))
                         : infotext::CountText(L"%d x 512 KBytes", CacheCount(cpu));
    default:
        return std::wstring();
    }
}

std::wstring WmiL3CacheText(CPU& cpu) {
    const std::wstring text = cpu.GetL3CacheText();
    if (text.empty()) {
        return NO_L3_TEXT;
    }
    return infotext::MegabytesText(infotext::LeadingNumber(text));
}

} // namespace amd
