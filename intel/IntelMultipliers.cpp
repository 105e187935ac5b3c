// Multiplier bodies shared by several Intel models.
#include "intel/IntelMultipliers.h"

#include <cstdint>

#include "cpu/ReadMsrPair.h"
#include "intel/IntelTurboRatios.h"

namespace intel {

namespace {

// Turns a requested CPU ratio into a register, physical-address or mailbox write, and reads the
// set ratio back. The setters run MultiplierFits before any hardware access, and the write helpers
// rely on that check instead of repeating it. The register and mailbox steps share the scratch
// pair m_msrLow/m_msrHigh, so a value needed after the next step has to be copied out first.
constexpr u32 MSR_PERF_CTL = 0x199;
constexpr u32 PHYS_MULTIPLIER = 0xFED15990;

constexpr u32 OC_CMD_READ_RATIO = 0x10;
constexpr u32 OC_CMD_WRITE_MAX_RATIO = 0x1D;

// Bits 2 and 4 of the switches word, set for the multiplier setting.
constexpr u32 MULTIPLIER_FEATURE_BITS = 0x14;

constexpr float RATIO_BELOW_RANGE = -1.0f;
constexpr float RATIO_ABOVE_RANGE = 256.0f;

} // namespace

// Both bounds are exclusive: -0.5 passes and later truncates to 0, 255.9 passes and becomes 255,
// while -1.0 and 256.0 are refused.
bool MultiplierFits(float ratio) {
    // False for NaN as well.
    return ratio > RATIO_BELOW_RANGE && ratio < RATIO_ABOVE_RANGE;
}

// Needs a ratio that passed MultiplierFits: 300.0 would give 0x12C, which shifted left by 8
// reaches bit 16, outside the field.
u32 TruncatedMultiplier(float ratio) {
    return static_cast<u32>(static_cast<int32_t>(ratio));
}

void WritePerfCtlRatio(CPU& cpu, float ratio) {
    ReadMsrPair(cpu.m_hwTable, MSR_PERF_CTL, &cpu.m_msrLow, &cpu.m_msrHigh);
    // A ratio of 42.7 truncates to 0x2A and lands as 0x2A00 in the cleared bits 15:8.
    cpu.m_msrLow = (cpu.m_msrLow & cpu.BuildBitMask(15, 8, true)) | TruncatedMultiplier(ratio) << 8;
    cpu.m_hwTable->WriteMsr(MSR_PERF_CTL, cpu.m_msrLow, cpu.m_msrHigh);
}

void WritePhysicalMultiplier(CPU& cpu, float ratio) {
    cpu.m_hwTable->WritePhysicalValue(PHYS_MULTIPLIER, static_cast<int64_t>(ratio));
}

void WriteMailboxMaxRatio(CPU& cpu, u32 maxRatio) {
    cpu.OcMailboxWrite(OC_CMD_WRITE_MAX_RATIO, 0, maxRatio);
}

void SetMailboxMultiplierFeatureBits(CPU& cpu) {
    cpu.OcMailboxRead(OC_CMD_READ_SWITCHES, 0);
    if (!cpu.OcMailboxReplyOk()) {
        return;
    }
    // The read left the switches word in m_msrLow, so OR-ing keeps the bits that are already set.
    cpu.m_msrLow |= MULTIPLIER_FEATURE_BITS;
    cpu.OcMailboxWrite(OC_CMD_WRITE_SWITCHES, 0, cpu.m_msrLow);
}

u32 ReadOneCoreTurboRatio(CPU& cpu) {
    ReadMsrPair(cpu.m_hwTable, MSR_TURBO_RATIO_LIMIT, &cpu.m_msrLow, &cpu.m_msrHigh);
    return cpu.m_msrLow & cpu.BuildBitMask(7, 0, false);
}

void SandyBridgeSetCPUMutilper(CPU& cpu, float ratio, u8 altPath, u8) {
    if (!MultiplierFits(ratio)) {
        return;
    }
    if (altPath != 0) {
        WritePhysicalMultiplier(cpu, ratio);
        return;
    }
    WritePerfCtlRatio(cpu, ratio);
}

void AlderLakeSetCPUMutilper(CPU& cpu, float ratio, u8, u8 maxRatio) {
    if (!MultiplierFits(ratio)) {
        return;
    }
    // Without a maximum of its own the request takes the one-core turbo ratio.
    const u32 max = maxRatio != 0 ? maxRatio : ReadOneCoreTurboRatio(cpu);
    // The maximum is already held in a local, because this call overwrites the scratch pair.
    WritePerfCtlRatio(cpu, ratio);
    cpu.RunOcMailboxSequence([&] {
        WriteMailboxMaxRatio(cpu, max);
        SetMailboxMultiplierFeatureBits(cpu);
    });
}

float SandyBridgeGetCPUsetMutilper(CPU& cpu) {
    ReadMsrPair(cpu.m_hwTable, MSR_PERF_CTL, &cpu.m_msrLow, &cpu.m_msrHigh);
    return static_cast<float>((cpu.m_msrLow & cpu.BuildBitMask(15, 8, false)) >> 8);
}

float HaswellGetCPUsetMutilper(CPU& cpu) {
    const bool ran = cpu.RunOcMailboxSequence([&] { cpu.OcMailboxRead(OC_CMD_READ_RATIO, 0); });
    // A skipped sequence read nothing: no ratio to report.
    if (!ran) {
        return 0.0f;
    }
    return static_cast<float>(cpu.m_msrLow & cpu.BuildBitMask(7, 0, false));
}

} // namespace intel
