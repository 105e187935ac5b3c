// FM2APU: construction and the operations it performs its own way.
#include "amd/FM2APU.h"

#include <cmath>
#include <cstdint>

#include "amd/AmdClocks.h"
#include "amd/AmdCodeNames.h"
#include "amd/AmdCoreCounts.h"
#include "amd/AmdInfoText.h"
#include "amd/Fam15hPState.h"
#include "amd/Fam15hPStateReading.h"
#include "cpu/InfoText.h"
#include "cpu/ReadFirmwareByte.h"
#include "cpu/ReadMsrPair.h"

namespace {

// The firmware keeps a ratio code and a VID code (with a fallback byte taken
// when the VID byte reads 0xFF) for the boost state and P-states 0 to 2.
enum FirmwareState { BoostState = 0, PState0 = 1, PState1 = 2, PState2 = 3 };
constexpr u8 FW_RATIO_CODE[] = {0xAA, 0xAC, 0xAD, 0xAE};
constexpr u8 FW_VID_CODE[] = {0xBA, 0xBC, 0xBD, 0xBE};
constexpr u8 FW_VID_CODE_FALLBACK[] = {0xCA, 0xCC, 0xCD, 0xCE};

// Reads the codes of the states first..last: every ratio code, then every
// VID code.
void ReadFirmwareStates(CPU& cpu, FirmwareState first, FirmwareState last,
                        amd::Fam15hVidState states[4]) {
    for (int s = first; s <= last; ++s) {
        states[s].ratioCode =
            amd::Fam15hRatioCode(ReadFirmwareByte(cpu.m_hwTable, FW_RATIO_CODE[s]));
    }
    for (int s = first; s <= last; ++s) {
        states[s].vidCode = amd::ReadFam15hVidByte(cpu, FW_VID_CODE[s], FW_VID_CODE_FALLBACK[s]);
    }
}

// The new low half of a P-state definition: FID and DID replaced, and the VID
// code of the choice over `compared` (in order) when it gives one.
u32 NewLowHalf(u32 low, amd::FidDid code, float ratio, const amd::Fam15hVidState states[4],
               const FirmwareState* compared, size_t count) {
    amd::Fam15hVidState list[4];
    for (size_t i = 0; i < count; ++i) {
        list[i] = states[compared[i]];
    }
    u32 result = amd::PlaceFidDid(low, code);
    u8 vid = 0;
    if (amd::Fm2ChooseVid(ratio, list, count, states[PState0].ratioCode, states[PState0].vidCode,
                          &vid)) {
        result = amd::PlaceVid(result, vid);
    }
    return result;
}

void ReadPState(CPU& cpu, u32 pstate) {
    ReadMsrPair(cpu.m_hwTable, amd::MSR_PSTATE_DEF_0 + pstate, &cpu.m_msrLow, &cpu.m_msrHigh);
}

// FM2+ parts: family 15h models 30h and 38h.
constexpr u32 MODEL_MASK = 0xFF0FF0;
constexpr u32 FM2_PLUS_MODEL_30H = 0x630F00;
constexpr u32 FM2_PLUS_MODEL_38H = 0x630F80;

// The FCH clock register: bits 25:21 hold 4 while the offset of bits 9:5
// (MHz above 100) is in force.
constexpr u32 FCH_CLOCK_REG = 0xFED80E18;
constexpr u32 FCH_CLOCK_MODE_MASK = 0x03E00000;
constexpr u32 FCH_CLOCK_MODE_OFFSET = 0x00800000;
// A write keeps every bit but 24:21 and 12:5; it sets the mode, bits 12:10 to
// 0b011 and the offset.
constexpr u32 FCH_CLOCK_KEEP_MASK = 0xFE1FE01F;
constexpr u32 FCH_CLOCK_SET_BITS = 0x00800C00;
constexpr double BASE_CLOCK_MHZ = 100.0;
constexpr int MAX_CLOCK_OFFSET = 31;

u32 ReadFchClock(const CPU& cpu) {
    u32 value = 0;
    cpu.m_hwTable->ReadPhysicalDword(FCH_CLOCK_REG, &value);
    return value;
}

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
    amd::FM2GetCPUMaxMinRatio(*this, max, min);
}

float FM2APU::GetCPUMutilper() {
    return amd::FM2GetCPUMutilper(*this);
}

void FM2APU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    amd::AM3PlusGetCoreAndThreadCount(*this, cores, threads);
}

void FM2APU::SetCPUMutilper(float ratio, u8, u8) {
    amd::FidDid code;
    if (ratio == -1.0f || !amd::Fm2FidDidForRatio(ratio, &code)) {
        return;
    }
    // The target is the P-state of the boost-state count; a boost-control
    // register that reads 0 counts as 2 boost states.
    u32 target = 0;
    u32 boostControl = 0;
    if (amd::HasCorePerformanceBoost()) {
        boostControl = amd::ReadBoostControl(*this);
        amd::WriteBoostControl(*this, boostControl & amd::BOOST_CONTROL_KEEP_MASK);
        target = boostControl != 0 ? amd::BoostStateCount(boostControl) : 2;
    }
    amd::Fam15hVidState states[4];
    ReadFirmwareStates(*this, BoostState, PState2, states);

    ReadPState(*this, target);
    const u32 targetLow = m_msrLow;
    ReadPState(*this, 0);
    if (target > 1 || boostControl == 0) {
        ReadPState(*this, 1);
    }
    if (target > 2) {
        ReadPState(*this, 2);
    }

    static constexpr FirmwareState kFromThree[] = {BoostState, PState2, PState1, PState0};
    static constexpr FirmwareState kFromTwo[] = {BoostState, PState1, PState0};
    static constexpr FirmwareState kFromOne[] = {BoostState, PState0};
    u32 low = 0;
    if (target >= 3) {
        low = NewLowHalf(targetLow, code, ratio, states, kFromThree, 4);
    } else if (target == 2 || boostControl == 0) {
        low = NewLowHalf(targetLow, code, ratio, states, kFromTwo, 3);
    } else if (target == 1) {
        low = NewLowHalf(targetLow, code, ratio, states, kFromOne, 2);
    } else {
        // No boost state counted in a programmed register: the VID stays.
        low = amd::PlaceFidDid(targetLow, code);
    }
    // The high half is that of the last definition read.
    m_hwTable->WriteMsr(amd::MSR_PSTATE_DEF_0 + target, low, m_msrHigh);
    amd::WritePStateCommand(*this, 1);
}

void FM2APU::SetPB0Ratio(float ratio) {
    amd::FidDid code;
    if (ratio == -1.0f || !amd::Fm2FidDidForRatio(ratio, &code)) {
        return;
    }
    amd::Fam15hVidState states[4];
    ReadFirmwareStates(*this, PState0, PState0, states);
    ReadPState(*this, 0);
    static constexpr FirmwareState kCompared[] = {PState0};
    m_hwTable->WriteMsr(amd::MSR_PSTATE_DEF_0,
                        NewLowHalf(m_msrLow, code, ratio, states, kCompared, 1), m_msrHigh);
}

void FM2APU::SetPB1Ratio(float ratio) {
    amd::FidDid code;
    if (ratio == -1.0f || !amd::Fm2FidDidForRatio(ratio, &code)) {
        return;
    }
    amd::Fam15hVidState states[4];
    ReadFirmwareStates(*this, PState0, PState1, states);
    ReadPState(*this, 1);
    const u32 targetLow = m_msrLow;
    ReadPState(*this, 0);
    // Written with P-state 0's high half.
    static constexpr FirmwareState kCompared[] = {PState1, PState0};
    m_hwTable->WriteMsr(amd::MSR_PSTATE_DEF_0 + 1,
                        NewLowHalf(targetLow, code, ratio, states, kCompared, 2), m_msrHigh);
}

void FM2APU::SetPB2Ratio(float ratio) {
    amd::FidDid code;
    if (ratio == -1.0f || !amd::Fm2FidDidForRatio(ratio, &code)) {
        return;
    }
    amd::Fam15hVidState states[4];
    ReadFirmwareStates(*this, PState0, PState2, states);
    ReadPState(*this, 2);
    const u32 targetLow = m_msrLow;
    ReadPState(*this, 1);
    ReadPState(*this, 0);
    // Written with P-state 0's high half.
    static constexpr FirmwareState kCompared[] = {PState2, PState1, PState0};
    m_hwTable->WriteMsr(amd::MSR_PSTATE_DEF_0 + 2,
                        NewLowHalf(targetLow, code, ratio, states, kCompared, 3), m_msrHigh);
}

float FM2APU::GetCPUsetMutilper() {
    // P-state 0, or with core performance boost the P-state of the
    // boost-state count (2 when the register reads 0).
    u32 pstate = 0;
    if (amd::HasCorePerformanceBoost()) {
        const u32 boostControl = amd::ReadBoostControl(*this);
        pstate = boostControl != 0 ? amd::BoostStateCount(boostControl) : 2;
    }
    u32 low = 0;
    u32 high = 0;
    ReadMsrPair(m_hwTable, amd::MSR_PSTATE_DEF_0 + pstate, &low, &high);
    return amd::Fam15hFidDidRatio(low);
}

double FM2APU::GetCoreClock() {
    const u32 x = ReadFchClock(*this);
    m_coreClockOffset = (x & FCH_CLOCK_MODE_MASK) == FCH_CLOCK_MODE_OFFSET
                            ? static_cast<double>((x >> 5) & 0x1F)
                            : 0.0;
    return m_coreClockOffset + BASE_CLOCK_MHZ;
}

void FM2APU::SetCoreClock(double mhz) {
    // The offset field has five bits: a clock whose whole MHz above 100 lie
    // outside 0..31 (or that is not a number) is refused and nothing is
    // touched, so that no offset carries into the neighbouring fields.
    const double above = mhz - BASE_CLOCK_MHZ;
    if (!(above > -1.0 && above < MAX_CLOCK_OFFSET + 1.0)) {
        return;
    }
    const u32 x = ReadFchClock(*this);
    const u32 n = static_cast<u32>(static_cast<int32_t>(std::trunc(above)));
    m_hwTable->WritePhysicalDword(FCH_CLOCK_REG,
                                  (x & FCH_CLOCK_KEEP_MASK) | ((n << 5) + FCH_CLOCK_SET_BITS));
}

float FM2APU::GetAPUFrequency() {
    return amd::FM2GetAPUFrequency(*this);
}

u32 FM2APU::GetCoreNum() {
    return amd::AM3PlusGetCoreNum(*this);
}

u32 FM2APU::GetTDP() {
    return amd::AM3PlusGetTDP(*this, amd::TdpRounding::Truncate);
}
