// HaswellCPU: construction and the operations it performs its own way.
#include "intel/HaswellCPU.h"

#include "cpu/ReadMsrPair.h"
#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/IntelTurboRatios.h"
#include "intel/TurboGroupExpansion.h"

// Serves its processors by pairing a few fixed texts with shared intel functions that take the
// object itself. The constructor has to store the access table first, because building the brand
// string already reads an MSR through it. Register reads land in the scratch pair m_msrLow and
// m_msrHigh, which holds a value only until the next read, so each result is split or used at
// once.
HaswellCPU::HaswellCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    CPU::m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

namespace {

const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA1150",
    .processNode = L"22 nm",
    .instructionSets = intel::kInstructionsAvx,
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = intel::kCache32K,
    .l2Cache = intel::kCache256K,
    .l3 = intel::L3Form::Copy,
};

} // namespace

// The code name has to be answered here: IntelInfoItem returns an empty text for it, and
// CodeNameContains would then match no word.
std::wstring HaswellCPU::GetCPUInfo(int item) {
    if (item == CPUInfoItem::CodeName) {
        return intel::codename::kHaswell; // for every signature the class serves
    }
    return intel::IntelInfoItem(*this, item, kTexts);
}

// Only ratios[0] to ratios[7] are written; the other 24 entries keep what the caller put there.
// The returned maximum is not derived from these bytes and may differ from them.
u32 HaswellCPU::GetCPUTurboRatio(u8 ratios[32]) {
    // Eight entries; the maximum comes from the mailbox only.
    ReadMsrPair(m_hwTable, MSR_TURBO_RATIO_LIMIT, &m_msrLow, &m_msrHigh);
    const intel::RegisterBytes bytes = intel::SplitRegisterBytes(m_msrLow, m_msrHigh);
    for (int i = 0; i < 8; ++i) {
        ratios[i] = bytes.byte[i];
    }
    return intel::ReadMailboxMaxRatio(*this);
}

void HaswellCPU::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    intel::SandyBridgeSetCPUMutilper(*this, ratio, altPath, maxRatio);
}

float HaswellCPU::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 HaswellCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

// The shared function's result is dropped because no further write depends on it here, whereas
// HaswellCPU_EP needs it before copying the limits to the uncore.
void HaswellCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void HaswellCPU::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
