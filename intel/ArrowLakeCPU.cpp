// ArrowLakeCPU: construction and the operations it performs its own way.
#include "intel/ArrowLakeCPU.h"

#include "cpu/InfoText.h"
#include "intel/HybridTopology.h"
#include "intel/HybridTurboRatios.h"
#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/RefreshQuery.h"

ArrowLakeCPU::ArrowLakeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
    ArrowLakeCPU::GetHybridCoreInfo(&m_performanceCoresByDeviceId, &m_atomCoresByDeviceId,
                                    &m_performanceCores, &m_performanceThreads, &m_atomCores,
                                    &m_atomThreads);
    m_isRefresh = intel::QueryRefreshPart(*this);
    // The table layout depends on the P-core count found above.
    u8 ratios[32] = {};
    GetCPUTurboRatio(ratios);
    m_maxTurboRatio = ratios[0];
}

namespace {

// Arrow Lake's texts; Meteor Lake differs in three of them.
const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA1851",
    .processNode = L"7 nm",
    .instructionSets = intel::kInstructionsTsx,
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = L"%d x 64 KBytes",
    .l2Cache = intel::kCache256K,
    .l3 = intel::L3Form::Copy,
};

} // namespace

std::wstring ArrowLakeCPU::GetCPUInfo(int item) {
    using namespace intel::codename;
    switch (item) {
    case CPUInfoItem::CodeName: {
        const u32 signature = intel::CpuSignature();
        return signature == 0xA06A0 || signature == 0xA06C0 ? kMeteorLake : kArrowLake;
    }
    case CPUInfoItem::InstructionSets:
        if (intel::CodeNameContains(*this, kWordMeteorLake)) {
            return L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, AES, AVX, AVX2, FMA3, SHA";
        }
        break;
    case CPUInfoItem::L1DataCache:
        if (intel::CodeNameContains(*this, kWordMeteorLake)) {
            // Performance cores, then efficiency cores, as counted at construction.
            return infotext::CountText(L"%d x 48 KBytes + %d x 32KBytes",
                                       static_cast<int>(m_performanceCores),
                                       static_cast<int>(m_atomCores));
        }
        break;
    case CPUInfoItem::L2Cache:
        if (intel::CodeNameContains(*this, kWordMeteorLake)) {
            return intel::CoreCountText(*this, L"%d x 2 MBytes");
        }
        break;
    default:
        break;
    }
    return intel::IntelInfoItem(*this, item, kTexts);
}

u32 ArrowLakeCPU::GetCPUTurboRatio(u8 ratios[32]) {
    return intel::AlderLakeGetCPUTurboRatio(*this, ratios);
}

void ArrowLakeCPU::GetAtomTurboRatio(u8 ratios[32]) {
    intel::AlderLakeGetAtomTurboRatio(*this, ratios);
}

void ArrowLakeCPU::SetCPUAtomTurboRatio(int index, u8 ratio) {
    SetCPUEIST(0);
    intel::WriteAtomTurboRatio(*this, intel::kAtomGroupsOfFour, index, ratio);
    SetCPUEIST(1);
}

void ArrowLakeCPU::GetHybridCoreInfo(u32* performanceCoresByDeviceId, u32* atomCoresByDeviceId,
                                     u32* performanceCores, u32* performanceThreads, u32* atomCores,
                                     u32* atomThreads) {
    intel::CountHybridCores(*this, intel::kArrowLakeDeviceIds, intel::g_arrowLakeHybridCounts,
                            performanceCoresByDeviceId, atomCoresByDeviceId, performanceCores,
                            performanceThreads, atomCores, atomThreads);
}

void ArrowLakeCPU::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    intel::AlderLakeSetCPUMutilper(*this, ratio, altPath, maxRatio);
}

void ArrowLakeCPU::SetMailBoxData(u32 command, u32 param, u32 value, u8 raw) {
    CPU::SetMailBoxData(command, param, value, raw);
}

float ArrowLakeCPU::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 ArrowLakeCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void ArrowLakeCPU::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    intel::SkyLakeGetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void ArrowLakeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SkyLakeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void ArrowLakeCPU::GetCurrentLimit(u32* amps) {
    intel::AlderLakeGetCurrentLimit(*this, amps);
}

void ArrowLakeCPU::SetCurrentLimit(u32 amps) {
    intel::AlderLakeSetCurrentLimit(*this, amps);
}

void ArrowLakeCPU::GetTVBFreqClip(u32* on) {
    CPU::GetTVBFreqClip(on);
}

void ArrowLakeCPU::SetTVBFreqClip(int on) {
    CPU::SetTVBFreqClip(on);
}
