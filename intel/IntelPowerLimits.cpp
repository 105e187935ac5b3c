// TDP, power-limit and current-limit bodies shared by several Intel models.
//
// The package power limits live in MSR 0x610: PL1 in bits 14:0 and PL2 in
// bits 46:32, both in 1/8 W, the PL1 time window in bits 23:17 (exponent Y in
// bits 21:17, fraction Z in bits 23:22, 2^Y * (1 + Z/4) / 1024 s) and the lock
// in bit 63. The current limit lives in MSR 0x601 (bits 12:0 in 1/8 A, lock in
// bit 31) or, on the hybrid models, in the mailbox (commands 0x16/0x17, data
// bits 11:0 in 1/4 A). Only the TDP uses the power unit of MSR 0x606; the
// limits use their fixed units.
#include "intel/IntelPowerLimits.h"

#include <cmath>

#include "cpu/ReadMsrPair.h"

namespace {

using intel::MSR_PKG_POWER_LIMIT;

constexpr u32 MSR_CURRENT_CONFIG = 0x601;
constexpr u32 MSR_RAPL_POWER_UNIT = 0x606;
constexpr u32 MSR_PKG_POWER_INFO = 0x614;

constexpr u32 OC_CMD_READ_CURRENT_LIMIT = 0x16;
constexpr u32 OC_CMD_WRITE_CURRENT_LIMIT = 0x17;

// The widest values of the fields.
constexpr u32 POWER_FIELD_MAX = 0x7FFF;    // 4095.875 W
constexpr u32 MSR_CURRENT_MAX = 0x1FFF;    // 1023.875 A
constexpr u32 MAILBOX_CURRENT_MAX = 0xFFF; // 1023.75 A
constexpr u32 WINDOW_EXPONENT_MAX = 31;
constexpr u32 WINDOW_FRACTION_MAX = 3;

// A power in watts as the 15-bit field in 1/8 W: the product with 8 stops at
// the field's width, and a negative power is taken as 0 W, so that no bit
// outside the field is touched whatever the host passes.
u32 PowerField(int watts) {
    if (watts <= 0) {
        return 0;
    }
    const long long eighths = static_cast<long long>(watts) * 8;
    return eighths > POWER_FIELD_MAX ? POWER_FIELD_MAX : static_cast<u32>(eighths);
}

// A current in whole amperes as a field of `max` steps of 1/`perAmp` A,
// stopping at the field's width.
u32 CurrentField(u32 amps, u32 perAmp, u32 max) {
    return amps > max / perAmp ? max : amps * perAmp;
}

// The PL1 window field, bits 23:17 of the low half as (Z << 5) | Y: the next
// lower window that the field can hold. A window past the largest one the
// field holds (2^31 * 1.75 / 1024 s) takes the largest.
u32 EncodeWindow(int seconds) {
    // In milliseconds-like steps of 1/1024 s, computed in floating point so
    // that no window overflows.
    float x = static_cast<float>(seconds) * 1024.0f;
    u32 y = 0;
    do {
        x *= 0.5f;
        ++y;
    } while (x >= 2.0f);
    if (y > WINDOW_EXPONENT_MAX) {
        return WINDOW_FRACTION_MAX << 5 | WINDOW_EXPONENT_MAX;
    }
    u32 z = 0;
    if (x > 1.0f) {
        z = static_cast<u32>((x - 1.0) * 4.0);
    }
    return z << 5 | y;
}

// MSR 0x610 read into the scratch pair; unless its lock bit is set, PL1 and
// PL2 replaced, the window too when `windowSeconds` is above 0 (0 or less
// keeps the window as it is), and the pair written back. Returns whether it
// was written.
bool WritePackagePowerLimits(CPU& cpu, int pl2Watts, int pl1Watts, int windowSeconds) {
    ReadMsrPair(cpu.m_hwTable, MSR_PKG_POWER_LIMIT, &cpu.m_msrLow, &cpu.m_msrHigh);
    if ((cpu.m_msrHigh & cpu.BuildBitMask(31, 31, false)) != 0) {
        return false;
    }
    if (windowSeconds > 0) {
        cpu.m_msrLow = (cpu.m_msrLow & cpu.BuildBitMask(23, 17, true)) | EncodeWindow(windowSeconds)
                                                                             << 17;
    }
    cpu.m_msrLow = (cpu.m_msrLow & cpu.BuildBitMask(14, 0, true)) | PowerField(pl1Watts);
    cpu.m_msrHigh = (cpu.m_msrHigh & cpu.BuildBitMask(14, 0, true)) | PowerField(pl2Watts);
    cpu.m_hwTable->WriteMsr(MSR_PKG_POWER_LIMIT, cpu.m_msrLow, cpu.m_msrHigh);
    return true;
}

} // namespace

namespace intel {

u32 CeilEighths(u32 field) {
    const float value = static_cast<float>(field * 0.125);
    return static_cast<u32>(std::ceil(value));
}

u32 SandyBridgeGetTDP(CPU& cpu) {
    u32 unitLow = 0;
    u32 unitHigh = 0;
    ReadMsrPair(cpu.m_hwTable, MSR_RAPL_POWER_UNIT, &unitLow, &unitHigh);
    u32 infoLow = 0;
    u32 infoHigh = 0;
    ReadMsrPair(cpu.m_hwTable, MSR_PKG_POWER_INFO, &infoLow, &infoHigh);
    const u32 unit = unitLow & cpu.BuildBitMask(3, 0, false);
    const u32 tdp = infoLow & cpu.BuildBitMask(14, 0, false);
    // One power step is 1/2^unit W; the unit is at most 15.
    return static_cast<u32>(tdp / std::ldexp(1.0, static_cast<int>(unit)));
}

void SkyLakeGetPowerLimit(CPU& cpu, u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    ReadMsrPair(cpu.m_hwTable, MSR_PKG_POWER_LIMIT, &cpu.m_msrLow, &cpu.m_msrHigh);
    const u32 pl1 = CeilEighths(cpu.m_msrLow & cpu.BuildBitMask(14, 0, false));
    const u32 pl2 = CeilEighths(cpu.m_msrHigh & cpu.BuildBitMask(14, 0, false));
    const u32 y = (cpu.m_msrLow & cpu.BuildBitMask(21, 17, false)) >> 17;
    const u32 z = (cpu.m_msrLow & cpu.BuildBitMask(23, 22, false)) >> 22;
    const float steps = static_cast<float>(std::ldexp(1.0, static_cast<int>(y)) * (1.0 + z * 0.25));
    const float seconds = steps * 0.0009765625f;
    *pl2Watts = pl2;
    *pl1Watts = pl1;
    *pl1WindowSeconds = static_cast<u32>(std::ceil(seconds));
}

bool SandyBridgeSetPowerLimit(CPU& cpu, int pl2Watts, int pl1Watts, int) {
    return WritePackagePowerLimits(cpu, pl2Watts, pl1Watts, 0);
}

void SkyLakeSetPowerLimit(CPU& cpu, int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    WritePackagePowerLimits(cpu, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeGetCurrentLimit(CPU& cpu, u32* amps) {
    ReadMsrPair(cpu.m_hwTable, MSR_CURRENT_CONFIG, &cpu.m_msrLow, &cpu.m_msrHigh);
    cpu.m_msrLow &= cpu.BuildBitMask(12, 0, false);
    *amps = CeilEighths(cpu.m_msrLow);
}

void AlderLakeGetCurrentLimit(CPU& cpu, u32* amps) {
    const bool ran =
        cpu.RunOcMailboxSequence([&] { cpu.OcMailboxRead(OC_CMD_READ_CURRENT_LIMIT, 0); });
    if (!ran) {
        // Nothing was read: no limit to report.
        *amps = 0;
        return;
    }
    cpu.m_msrLow &= cpu.BuildBitMask(11, 0, false);
    // Whole amperes; the quarter steps are dropped.
    *amps = cpu.m_msrLow >> 2;
}

void SandyBridgeSetCurrentLimit(CPU& cpu, u32 amps) {
    ReadMsrPair(cpu.m_hwTable, MSR_CURRENT_CONFIG, &cpu.m_msrLow, &cpu.m_msrHigh);
    if ((cpu.m_msrLow & cpu.BuildBitMask(31, 31, false)) != 0) {
        return;
    }
    cpu.m_msrLow =
        (cpu.m_msrLow & cpu.BuildBitMask(12, 0, true)) | CurrentField(amps, 8, MSR_CURRENT_MAX);
    cpu.m_hwTable->WriteMsr(MSR_CURRENT_CONFIG, cpu.m_msrLow, cpu.m_msrHigh);
}

void AlderLakeSetCurrentLimit(CPU& cpu, u32 amps) {
    cpu.RunOcMailboxSequence([&] {
        cpu.OcMailboxRead(OC_CMD_READ_CURRENT_LIMIT, 0);
        // A reply with a non-zero status carries no valid word to build on.
        if (!cpu.OcMailboxReplyOk()) {
            return;
        }
        const u32 data = (cpu.m_msrLow & cpu.BuildBitMask(11, 0, true)) |
                         CurrentField(amps, 4, MAILBOX_CURRENT_MAX);
        cpu.OcMailboxWrite(OC_CMD_WRITE_CURRENT_LIMIT, 0, data);
    });
}

} // namespace intel
