// HaswellCPU_EP: construction and the operations it performs its own way.
#include "intel/HaswellCPU_EP.h"

#include "cpu/ReadMsrPair.h"
#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/IntelTurboRatios.h"
#include "intel/TurboGroupExpansion.h"

namespace {

// Where the uncore keeps its copy of MSR 0x610: bus 0xFF, device 0x1E,
// function 0, the low half at 0xE8 and the high half at 0xEC.
constexpr uint8_t POWER_LIMIT_COPY_BUS = 0xFF;
constexpr uint8_t POWER_LIMIT_COPY_DEVICE = 0x1E;
constexpr u32 POWER_LIMIT_COPY_LOW = 0xE8;
constexpr u32 POWER_LIMIT_COPY_HIGH = 0xEC;

} // namespace

HaswellCPU_EP::HaswellCPU_EP(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

namespace {

const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA2011",
    .processNode = L"22 nm",
    .instructionSets = L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AVX(1,2), FMA3",
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = intel::kCache32K,
    .l2Cache = intel::kCache256K,
    .l3 = intel::L3Form::Copy,
};

} // namespace

std::wstring HaswellCPU_EP::GetCPUInfo(int item) {
    switch (item) {
    case CPUInfoItem::CodeName:
        return intel::CpuSignature() == 0x406F0 ? intel::codename::kBroadwellE
                                                : intel::codename::kHaswellE;
    case CPUInfoItem::Revision:
        return std::wstring(); // no stepping names
    default:
        return intel::IntelInfoItem(*this, item, kTexts);
    }
}

u32 HaswellCPU_EP::GetCPUTurboRatio(u8 ratios[32]) {
    // Twenty entries from three registers: 1 to 8, 9 to 16 and 17 to 20
    // active cores; the last one holds for the rest of the table.
    ReadMsrPair(m_hwTable, MSR_TURBO_RATIO_LIMIT, &m_msrLow, &m_msrHigh);
    const intel::RegisterBytes first = intel::SplitRegisterBytes(m_msrLow, m_msrHigh);
    ReadMsrPair(m_hwTable, intel::MSR_TURBO_RATIO_LIMIT1, &m_msrLow, &m_msrHigh);
    const intel::RegisterBytes second = intel::SplitRegisterBytes(m_msrLow, m_msrHigh);
    ReadMsrPair(m_hwTable, intel::MSR_TURBO_RATIO_LIMIT2, &m_msrLow, &m_msrHigh);
    const intel::RegisterBytes third = intel::SplitRegisterBytes(m_msrLow, m_msrHigh);
    for (int i = 0; i < 8; ++i) {
        ratios[i] = first.byte[i];
        ratios[8 + i] = second.byte[i];
    }
    for (int i = 16; i < 32; ++i) {
        ratios[i] = third.byte[i < 20 ? i - 16 : 3];
    }
    return intel::BoardOrMailboxMaxRatio(*this);
}

void HaswellCPU_EP::SetCPUTurboRatio(int index, u8 ratio) {
    // Entries 1 to 8 in MSR 0x1AD, 9 to 16 in MSR 0x1AE (present only on
    // parts with more than eight cores). Each register is written back even
    // when the index lies outside it.
    const u32 entry = static_cast<u32>(index);
    SetCPUEIST(0);
    ReadMsrPair(m_hwTable, MSR_TURBO_RATIO_LIMIT, &m_msrLow, &m_msrHigh);
    ReplaceScratchRatioByte(entry, ratio);
    m_hwTable->WriteMsr(MSR_TURBO_RATIO_LIMIT, m_msrLow, m_msrHigh);
    if (m_coreCount > 8) {
        ReadMsrPair(m_hwTable, intel::MSR_TURBO_RATIO_LIMIT1, &m_msrLow, &m_msrHigh);
        if (entry >= 8) {
            ReplaceScratchRatioByte(entry - 8, ratio);
        }
        m_hwTable->WriteMsr(intel::MSR_TURBO_RATIO_LIMIT1, m_msrLow, m_msrHigh);
    }
    SetCPUEIST(1);
}

void HaswellCPU_EP::SetCPUMutilper(float ratio, u8 altPath, u8) {
    if (!intel::MultiplierFits(ratio)) {
        return;
    }
    if (altPath != 0) {
        intel::WritePhysicalMultiplier(*this, ratio);
        return;
    }
    intel::WritePerfCtlRatio(*this, ratio);
    // Broadwell-E takes the requested ratio as its maximum too.
    if (intel::CodeNameContains(*this, intel::codename::kWordBroadwellE)) {
        RunOcMailboxSequence(
            [&] { intel::WriteMailboxMaxRatio(*this, intel::TruncatedMultiplier(ratio)); });
    }
}

float HaswellCPU_EP::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 HaswellCPU_EP::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void HaswellCPU_EP::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    if (!intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds)) {
        return;
    }
    // The uncore keeps a second copy of the package power limits.
    m_hwTable->WritePciConfig(POWER_LIMIT_COPY_BUS, POWER_LIMIT_COPY_DEVICE, 0,
                              POWER_LIMIT_COPY_LOW, m_msrLow, PciAccessCode);
    m_hwTable->WritePciConfig(POWER_LIMIT_COPY_BUS, POWER_LIMIT_COPY_DEVICE, 0,
                              POWER_LIMIT_COPY_HIGH, m_msrHigh, PciAccessCode);
}

void HaswellCPU_EP::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
