// Zen P-state ratio readings of the AM4APU, AM5APU, SP3r2 and SP3r3 models.
// None of them touches the scratch pair.
#include "amd/ZenPStateReading.h"

#include "amd/AmdCodeNames.h"
#include "amd/Fam15hPState.h"
#include "amd/Fam15hPStateReading.h"
#include "amd/ZenPState.h"
#include "cpu/ReadFirmwareByte.h"
#include "cpu/ReadMsrPair.h"

namespace amd {

namespace {

// The largest FID, 255, at DFS 8: 255 * 25 / 100 = 63.75.
constexpr float ZEN_MAX_RATIO = 63.75f;
constexpr float ZEN_MIN_RATIO = 8.0f;
constexpr float AM5_MAX_RATIO = 80.0f;

struct Halves {
    u32 low = 0;
    u32 high = 0;
};

Halves ReadMsr(CPU& cpu, u32 msr) {
    Halves value;
    ReadMsrPair(cpu.m_hwTable, msr, &value.low, &value.high);
    return value;
}

float PStateFormOf(u32 low) {
    return ZenPStateRatio(ZenFid(low), ZenDfs(low));
}

bool IsBristolRidge(CodeNameRule codeName) {
    return CodeNameContains(codeName, codename::kWordBristol);
}

bool IsGranite(CodeNameRule codeName) {
    return CodeNameContains(codeName, codename::kGranite);
}

} // namespace

void AM4GetCPUMaxMinRatio(CPU& cpu, CodeNameRule codeName, float* max, float* min) {
    if (IsBristolRidge(codeName)) {
        FM2GetCPUMaxMinRatio(cpu, max, min);
        return;
    }
    *max = ZEN_MAX_RATIO;
    *min = ZEN_MIN_RATIO;
}

float AM4GetCPUMutilper(CPU& cpu, CodeNameRule codeName) {
    if (IsBristolRidge(codeName)) {
        return FM2GetCPUMutilper(cpu);
    }
    return SP3r2GetCPUMutilper(cpu);
}

float AM4GetCPUsetMutilper(CPU& cpu, CodeNameRule codeName) {
    if (!IsBristolRidge(codeName)) {
        return SP3r2GetCPUsetMutilper(cpu);
    }
    u32 msr = MSR_PSTATE_DEF_0;
    // This reading also writes: the boost control goes back with two bits cleared and is not
    // restored afterwards. The boost-state count comes from the value read before that write, and
    // moves the reading past the boost states.
    if (HasCorePerformanceBoost()) {
        const u32 boostControl = ReadBoostControl(cpu);
        WriteBoostControl(cpu, boostControl & BOOST_CONTROL_KEEP_MASK);
        msr = MSR_PSTATE_DEF_0 + FirstNonBoostPState(BoostStateCount(boostControl));
    }
    return Fam15hFidDidRatio(ReadMsr(cpu, msr).low);
}

void AM5GetCPUMaxMinRatio(CPU&, float* max, float* min) {
    *max = AM5_MAX_RATIO;
    *min = ZEN_MIN_RATIO;
}

float AM5GetCPUMutilper(CPU& cpu, CodeNameRule codeName) {
    // P-state 0 is requested before the status is read, so taking this reading can change the
    // state the processor runs in.
    WritePStateCommand(cpu, 0);
    const Halves status = ReadMsr(cpu, MSR_HW_PSTATE_STATUS);
    if (IsGranite(codeName)) {
        return Family1AhRatio(Family1AhFid(status.low), Family1AhDivisor(status.high),
                              Family1AhFraction(status.high));
    }
    return ZenPlainRatio(ZenFid(status.low), ZenDfs(status.low));
}

float AM5GetCPUsetMutilper(CPU& cpu, CodeNameRule codeName) {
    const u32 pstate0 = ReadMsr(cpu, MSR_PSTATE_DEF_0).low;
    if (!IsGranite(codeName)) {
        return PStateFormOf(pstate0);
    }
    // Only the FID comes from P-state 0's definition; divisor and fraction are those of the
    // current status, with no command written first. FID 800, divisor 1 and fraction 0 give 800 *
    // 5 / 100 = 40.0.
    const u32 statusHigh = ReadMsr(cpu, MSR_HW_PSTATE_STATUS).high;
    return Family1AhRatio(Family1AhFid(pstate0), Family1AhDivisor(statusHigh),
                          Family1AhFraction(statusHigh));
}

void SP3r2GetCPUMaxMinRatio(CPU& cpu, float* max, float* min) {
    // Each code has its own fallback byte, read when the first is 0. A DFS that is still 0 makes
    // the minimum 0.0; FID 100 with DFS 12 gives 16.6717, rounded to 16.67.
    const u8 fid = ReadFirmwareByteOr(cpu.m_hwTable, FW_MIN_FID, FW_MIN_FID_FALLBACK);
    const u8 dfs = ReadFirmwareByteOr(cpu.m_hwTable, FW_MIN_DFS, FW_MIN_DFS_FALLBACK);
    *min = RoundToHundredths(ZenPStateRatio(fid, dfs));
    *max = ZEN_MAX_RATIO;
}

float SP3r2GetCPUMutilper(CPU& cpu) {
    WritePStateCommand(cpu, 0);
    const u32 low = ReadMsr(cpu, MSR_HW_PSTATE_STATUS).low;
    // The status form adds its 0.005 at DFS 8 too: FID 160 gives 40.005 here, but 40.0 from
    // SP3r2GetCPUsetMutilper for the same codes.
    return ZenStatusRatio(ZenFid(low), ZenDfs(low));
}

float SP3r2GetCPUsetMutilper(CPU& cpu) {
    return PStateFormOf(ReadMsr(cpu, MSR_PSTATE_DEF_0).low);
}

} // namespace amd
