// CPU: the common Intel register operations (core and thread count,
// multipliers, turbo-ratio bytes, ring ratio, temperatures, EIST and turbo).
//
// Every read goes through ReadMsrPair into the scratch pair m_msrLow /
// m_msrHigh and every result is cut out of that pair; every write hands the
// pair to the host. Bit 32 + n of a register is bit n of the high half.
#include "cpu/CPU.h"
#include "cpu/ReadFirmwareByte.h"
#include "cpu/ReadMsrPair.h"

namespace {

constexpr u32 MSR_PERF_STATUS = 0x198;
constexpr u32 MSR_THERM_STATUS = 0x19C;
constexpr u32 MSR_MISC_ENABLE = 0x1A0;
constexpr u32 MSR_TEMPERATURE_TARGET = 0x1A2;
constexpr u32 MSR_RING_RATIO_LIMIT = 0x620;
constexpr u32 MSR_RING_RATIO_STATUS = 0x621;

// Board-firmware bytes holding the maximum ratio, and
// the byte read when the first one is 0.
constexpr u8 CMOS_MAX_RATIO = 0xE0;
constexpr u8 CMOS_MAX_RATIO_FALLBACK = 0xC6;

} // namespace

bool CPU::IsTurboDisabled() {
    ReadMsrPair(m_hwTable, MSR_MISC_ENABLE, &m_msrLow, &m_msrHigh);
    // Bit 38: turbo mode disable.
    return (m_msrHigh & BuildBitMask(6, 6, false)) != 0;
}

u32 CPU::GetCPUTurboRatio(u8 ratios[32]) {
    ReadMsrPair(m_hwTable, MSR_TURBO_RATIO_LIMIT, &m_msrLow, &m_msrHigh);
    // Byte n: the turbo ratio for n + 1 active cores. Entries 8..31 are left
    // as the caller's buffer held them.
    for (int n = 0; n < 4; ++n) {
        ratios[n] = static_cast<u8>((m_msrLow & BuildBitMask(8 * n + 7, 8 * n, false)) >> (8 * n));
        ratios[n + 4] =
            static_cast<u8>((m_msrHigh & BuildBitMask(8 * n + 7, 8 * n, false)) >> (8 * n));
    }
    return ReadFirmwareByteOr(m_hwTable, CMOS_MAX_RATIO, CMOS_MAX_RATIO_FALLBACK);
}

void CPU::GetCPUMaxMinRatio(float* max, float* min) {
    ReadMsrPair(m_hwTable, MSR_PLATFORM_INFO, &m_msrLow, &m_msrHigh);
    // Bits 15:8 guaranteed ratio, bits 47:40 minimum ratio.
    *max = static_cast<float>((m_msrLow & BuildBitMask(15, 8, false)) >> 8);
    *min = static_cast<float>((m_msrHigh & BuildBitMask(15, 8, false)) >> 8);
}

void CPU::SetCPUTurboRatio(int index, u8 ratio) {
    SetCPUEIST(0);
    ReadMsrPair(m_hwTable, MSR_TURBO_RATIO_LIMIT, &m_msrLow, &m_msrHigh);
    // An index outside 0..7 (a negative one included) changes no byte: the
    // value read is written back as it was.
    ReplaceScratchRatioByte(static_cast<u32>(index), ratio);
    m_hwTable->WriteMsr(MSR_TURBO_RATIO_LIMIT, m_msrLow, m_msrHigh);
    SetCPUEIST(1);
}

void CPU::ReplaceScratchRatioByte(u32 index, u8 ratio) {
    if (index >= 8) {
        return;
    }
    u32& half = index < 4 ? m_msrLow : m_msrHigh;
    const int shift = static_cast<int>(8 * (index % 4));
    half = (half & BuildBitMask(shift + 7, shift, true)) | (u32{ratio} << shift);
}

float CPU::GetCPUMutilper() {
    ReadMsrPair(m_hwTable, MSR_PERF_STATUS, &m_msrLow, &m_msrHigh);
    return static_cast<float>((m_msrLow & BuildBitMask(15, 8, false)) >> 8);
}

float CPU::GetRingMutilper() {
    ReadMsrPair(m_hwTable, MSR_RING_RATIO_STATUS, &m_msrLow, &m_msrHigh);
    return static_cast<float>(m_msrLow & BuildBitMask(6, 0, false));
}

void CPU::GetCoreAndThreadCount(u32* cores, u32* threads) {
    ReadMsrPair(m_hwTable, MSR_CORE_THREAD_COUNT, &m_msrLow, &m_msrHigh);
    const u32 coreCount = (m_msrLow & BuildBitMask(31, 16, false)) >> 16;
    *threads = m_msrLow & BuildBitMask(15, 0, false);
    *cores = coreCount;
    m_coreCountCopy = coreCount;
}

u32 CPU::GetCPUCoreTemp() {
    ReadMsrPair(m_hwTable, MSR_THERM_STATUS, &m_msrLow, &m_msrHigh);
    // Bits 22:16: the digital readout, degrees below TjMax.
    return (m_msrLow & BuildBitMask(22, 16, false)) >> 16;
}

u32 CPU::GetCPUCoreTempTjmax() {
    ReadMsrPair(m_hwTable, MSR_TEMPERATURE_TARGET, &m_msrLow, &m_msrHigh);
    return (m_msrLow & BuildBitMask(23, 16, false)) >> 16;
}

void CPU::SetRingMutilper(float ratio) {
    ReadMsrPair(m_hwTable, MSR_RING_RATIO_LIMIT, &m_msrLow, &m_msrHigh);
    // The ring ratio field holds 7 bits. A ratio that truncates to a value
    // outside 0..127 (or is not a number) writes nothing: writing the value
    // read back unchanged would store 0 over the register when the host
    // left that read unanswered.
    if (!(ratio > -1.0f && ratio < 128.0f)) {
        return;
    }
    const u32 field = static_cast<u32>(static_cast<int>(ratio));
    m_msrLow = (m_msrLow & BuildBitMask(6, 0, true)) | field;
    m_hwTable->WriteMsr(MSR_RING_RATIO_LIMIT, m_msrLow, m_msrHigh);
}

void CPU::SetCPUEIST(u8 enable) {
    ReadMsrPair(m_hwTable, MSR_MISC_ENABLE, &m_msrLow, &m_msrHigh);
    // Bit 16: enhanced SpeedStep enable.
    if (enable != 0) {
        m_msrLow |= BuildBitMask(16, 16, false);
    } else {
        m_msrLow &= BuildBitMask(16, 16, true);
    }
    m_hwTable->WriteMsr(MSR_MISC_ENABLE, m_msrLow, m_msrHigh);
}

void CPU::SetCPUTurboBoost(u8 flag) {
    ReadMsrPair(m_hwTable, MSR_MISC_ENABLE, &m_msrLow, &m_msrHigh);
    // Bit 38: turbo mode disable, so a non-zero flag switches turbo off.
    if (flag != 0) {
        m_msrHigh |= BuildBitMask(6, 6, false);
    } else {
        m_msrHigh &= BuildBitMask(6, 6, true);
    }
    m_hwTable->WriteMsr(MSR_MISC_ENABLE, m_msrLow, m_msrHigh);
}
