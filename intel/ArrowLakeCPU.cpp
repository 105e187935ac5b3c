// ArrowLakeCPU: construction and the operations it performs its own way.
#include "intel/ArrowLakeCPU.h"

#include "cpu/InfoText.h"
#include "cpu/ReadMsrPair.h"
#include "intel/HybridTopology.h"
#include "intel/HybridTurboRatios.h"
#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/RefreshQuery.h"
#include "intel/TVBFreqClip.h"

namespace {

// The status of a value write that asks for more than the part allows.
constexpr u32 OC_STATUS_VALUE_TOO_HIGH = 0x12;
// How much lower each new attempt of such a write asks, and the pause before it.
constexpr u32 RETRY_STEP = 5;
constexpr uint32_t RETRY_PAUSE_MS = 1;

} // namespace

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
                            intel::g_arrowLakeHybridMap, performanceCoresByDeviceId,
                            atomCoresByDeviceId, performanceCores, performanceThreads, atomCores,
                            atomThreads);
}

void ArrowLakeCPU::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    intel::AlderLakeSetCPUMutilper(*this, ratio, altPath, maxRatio);
}

void ArrowLakeCPU::SetMailBoxData(u32 command, u32 param, u32 value, u8 raw) {
    if (!SetMailBoxDataFits(command, param, value, raw)) {
        return;
    }
    // One locked sequence around every attempt and the pauses between them.
    RunOcMailboxSequence([&] {
        const u32 word = OcMailboxCommandWord(command, param);
        const bool valueForm = raw == 0 && command != OC_CMD_WRITE_ICCMAX;
        // The value that the mailbox held at the first attempt that showed
        // one, and whether the write raises it.
        u32 first = 0;
        bool up = true;
        for (;;) {
            m_hwTable->WriteMsr(OC_MAILBOX_MSR, 0, word - 1);
            ReadMsrPair(m_hwTable, OC_MAILBOX_MSR, &m_msrLow, &m_msrHigh);
            // Only the raw form writes a word that does not depend on the
            // read; the others are not built on a reply without valid data.
            if (raw == 0 && !OcMailboxReplyOk()) {
                return;
            }
            const u32 data = m_msrLow;
            u32 newData = SetMailBoxDataWord(data, command, value, raw);
            if (valueForm) {
                if (first == 0) {
                    first = (data & BuildBitMask(19, 8, false)) >> 8;
                    up = first < value;
                }
                // A ratio setting without a ratio of its own takes the
                // one-core turbo ratio.
                if (value != 0 && param == 0 && (newData & BuildBitMask(7, 0, false)) == 0) {
                    newData |= m_maxTurboRatio;
                }
            }
            m_hwTable->WriteMsr(OC_MAILBOX_MSR, newData, word);
            ReadMsrPair(m_hwTable, OC_MAILBOX_MSR, &m_msrLow, &m_msrHigh);
            const u32 status = m_msrHigh & BuildBitMask(7, 0, false);
            if (!valueForm || !up || status != OC_STATUS_VALUE_TOO_HIGH) {
                return;
            }
            // Refused at the value it started from: a lower one is not
            // tried, and the same word is not written again.
            if (value <= first) {
                return;
            }
            value = value - first > RETRY_STEP ? value - RETRY_STEP : first;
            platform::GetOs().Sleep(RETRY_PAUSE_MS);
        }
    });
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
    intel::AlderLakeGetTVBFreqClip(*this, on);
}

void ArrowLakeCPU::SetTVBFreqClip(int on) {
    intel::AlderLakeSetTVBFreqClip(*this, on);
}
