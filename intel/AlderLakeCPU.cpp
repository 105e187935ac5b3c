// AlderLakeCPU: construction and the operations it performs its own way.
#include "intel/AlderLakeCPU.h"

#include "intel/HybridTopology.h"
#include "intel/HybridTurboRatios.h"
#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/RefreshQuery.h"
#include "intel/TVBFreqClip.h"

// The table pointer is stored first because the core count and the refresh query below reach the
// hardware through it.
AlderLakeCPU::AlderLakeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    // The CPU:: qualifier selects the base class's count directly, whatever a derived class
    // overrides.
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
    AlderLakeCPU::GetHybridCoreInfo(&m_performanceCoresByDeviceId, &m_atomCoresByDeviceId,
                                    &m_performanceCores, &m_performanceThreads, &m_atomCores,
                                    &m_atomThreads);
    // The code name of a Raptor Lake signature depends on this flag, so any construction step that
    // needs the final code name belongs after this line.
    m_isRefresh = intel::QueryRefreshPart(*this);
}

namespace {

// The same for Alder Lake, Raptor Lake and its refresh.
const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA1700",
    .processNode = L"10 nm",
    .instructionSets = intel::kInstructionsTsx,
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = intel::kCache32K,
    .l2Cache = intel::kCache256K,
    .l3 = intel::L3Form::Copy,
};

} // namespace

std::wstring AlderLakeCPU::GetCPUInfo(int item) {
    if (item == CPUInfoItem::CodeName) {
        const u32 signature = intel::CpuSignature();
        // Each value packs family 6 and a model number, with the stepping digit zero: in 0xB0670
        // the extended model 0xB and the model 7 give model 0xB7. The other two are models 0xBA
        // and 0xBF.
        if (signature == 0xB0670 || signature == 0xB06A0 || signature == 0xB06F0) {
            return m_isRefresh != 0 ? intel::codename::kRaptorLakeRefresh
                                    : intel::codename::kRaptorLake;
        }
        // Every signature not listed above ends here, including one this class does not know.
        return intel::codename::kAlderLake;
    }
    return intel::IntelInfoItem(*this, item, kTexts);
}

u32 AlderLakeCPU::GetCPUTurboRatio(u8 ratios[32]) {
    return intel::AlderLakeGetCPUTurboRatio(*this, ratios);
}

void AlderLakeCPU::GetAtomTurboRatio(u8 ratios[32]) {
    intel::AlderLakeGetAtomTurboRatio(*this, ratios);
}

void AlderLakeCPU::SetCPUAtomTurboRatio(int index, u8 ratio) {
    // The ratio write is bracketed by EIST off and on. The closing call passes 1 whatever the
    // setting was before, so a caller that wants EIST off must turn it off again afterwards.
    SetCPUEIST(0);
    // Raptor Lake parts group their atom cores by four, Alder Lake parts
    // count them one by one.
    const bool groupsOfFour = intel::CodeNameContains(*this, intel::codename::kWordRaptorLake);
    // The grouping follows the code name, so a signature added to the Raptor Lake list in
    // GetCPUInfo also changes how index is applied here.
    intel::WriteAtomTurboRatio(
        *this, groupsOfFour ? intel::kAtomGroupsOfFour : intel::kAtomGroupsOfOne, index, ratio);
    SetCPUEIST(1);
}

void AlderLakeCPU::GetHybridCoreInfo(u32* performanceCoresByDeviceId, u32* atomCoresByDeviceId,
                                     u32* performanceCores, u32* performanceThreads, u32* atomCores,
                                     u32* atomThreads) {
    // The device ids, counts and map must all be Alder Lake's own; Arrow Lake passes a different
    // set to the same counting routine.
    intel::CountHybridCores(*this, intel::kAlderLakeDeviceIds, intel::g_alderLakeHybridCounts,
                            intel::g_alderLakeHybridMap, performanceCoresByDeviceId,
                            atomCoresByDeviceId, performanceCores, performanceThreads, atomCores,
                            atomThreads);
}

void AlderLakeCPU::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    intel::AlderLakeSetCPUMutilper(*this, ratio, altPath, maxRatio);
}

// The set ratio is read by the Haswell routine although SetCPUMutilper writes through the Alder
// Lake one. Arrow Lake uses the same pair, so a change to either affects both models.
float AlderLakeCPU::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 AlderLakeCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void AlderLakeCPU::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    intel::SkyLakeGetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

// Setter and getter come from the same Sky Lake pair and must keep agreeing on units and argument
// order.
void AlderLakeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SkyLakeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void AlderLakeCPU::GetCurrentLimit(u32* amps) {
    intel::AlderLakeGetCurrentLimit(*this, amps);
}

void AlderLakeCPU::SetCurrentLimit(u32 amps) {
    intel::AlderLakeSetCurrentLimit(*this, amps);
}

void AlderLakeCPU::GetTVBFreqClip(u32* on) {
    intel::AlderLakeGetTVBFreqClip(*this, on);
}

// Arrow Lake forwards to this same routine, so a change made for one model must hold for the
// other.
void AlderLakeCPU::SetTVBFreqClip(int on) {
    intel::AlderLakeSetTVBFreqClip(*this, on);
}
