// The identification-text rules shared by all Intel models.
#include "intel/IntelInfoText.h"

#include "cpu/InfoText.h"
#include "cpu/ReadMsrPair.h"
#include "platform/Os.h"

namespace intel {

namespace {

// Bit 27 of the platform information register's low half marks a sample.
constexpr u32 SAMPLE_BIT = 1u << 27;

// Runs CPUID afresh on each call, so the signature and the stepping come from separate executions.
u32 Leaf1Eax() {
    return platform::GetOs().Cpuid(1, 0).eax;
}

} // namespace

// A GetCPUInfo override must not call this while answering CodeName, since the question would come
// straight back to it and recurse without end.
bool CodeNameContains(CPU& cpu, const wchar_t* word) {
    return infotext::Contains(cpu.GetCPUInfo(CPUInfoItem::CodeName), word);
}

std::wstring IntelInfoItem(CPU& cpu, int item, const IntelInfoTexts& texts) {
    if (!infotext::InRange(item)) {
        return std::wstring();
    }
    switch (item) {
    case CPUInfoItem::CpuidLeaf1:
        return infotext::CpuidLeaf1Text();
    case CPUInfoItem::BrandString:
        return BrandStringText(cpu);
    case CPUInfoItem::Socket:
        return texts.socket;
    case CPUInfoItem::ProcessNode:
        return texts.processNode;
    case CPUInfoItem::Revision:
        return SteppingText(CpuStepping());
    case CPUInfoItem::BrandStringCopy:
        // Through the object's own operation: the whole of item 1 again,
        // the register read included.
        return cpu.GetCPUInfo(CPUInfoItem::BrandString);
    case CPUInfoItem::InstructionSets:
        return texts.instructionSets;
    case CPUInfoItem::L1DataCache:
        return CoreCountText(cpu, texts.l1DataCache);
    case CPUInfoItem::L1InstructionCache:
        return CoreCountText(cpu, texts.l1InstructionCache);
    case CPUInfoItem::L2Cache:
        return CoreCountText(cpu, texts.l2Cache);
    case CPUInfoItem::L3Cache:
        // Only the number survives in this form: a text starting with 12 becomes "12 MBytes", and
        // whatever followed it is dropped.
        if (texts.l3 == L3Form::Number) {
            return infotext::MegabytesText(infotext::LeadingNumber(cpu.GetL3CacheText()));
        }
        return cpu.GetL3CacheText();
    default: // CPUInfoItem::CodeName is the model's own; CPUInfoItem::Reserved stays empty
        return std::wstring();
    }
}

// Keeps bits 19:4, so 0x406F1 gives 0x406F0, the value HaswellCPU_EP compares with. The extended
// family in bits 27:20 is cut off as well.
u32 CpuSignature() {
    return Leaf1Eax() & 0xFFFF0u;
}

// For 0x406F1 this gives 1, which SteppingText has no name for.
u32 CpuStepping() {
    return Leaf1Eax() & 0xFu;
}

// Needs m_hwTable to be set and overwrites the scratch pair, so a caller in the middle of a
// register update must not ask for the brand string before writing its values back.
std::wstring BrandStringText(CPU& cpu) {
    std::wstring text = infotext::BrandText();
    ReadMsrPair(cpu.m_hwTable, MSR_PLATFORM_INFO, &cpu.m_msrLow, &cpu.m_msrHigh);
    if ((cpu.m_msrLow & SAMPLE_BIT) != 0) {
        text += L" (ES)";
    }
    return text;
}

// Steppings 1 and 7 fall in gaps of the table and give an empty text. A model to which these names
// don't apply has to answer Revision before reaching IntelInfoItem, as HaswellCPU_EP does.
std::wstring SteppingText(u32 stepping) {
    switch (stepping) {
    case 0:
        return L"A0";
    case 2:
        return L"B0";
    case 3:
    case 4:
        return L"C0";
    case 5:
        return L"K0";
    case 6:
        return L"D0";
    case 8:
        return L"E0";
    case 9:
        return L"E1";
    default:
        return std::wstring();
    }
}

// The format must hold exactly one "%d", matched by the cast to int. With kCache32K and a count of
// 4 the text is "4 x 32 KBytes".
std::wstring CoreCountText(const CPU& cpu, const wchar_t* format) {
    return infotext::CountText(format, static_cast<int>(cpu.m_coreCountCopy));
}

} // namespace intel
