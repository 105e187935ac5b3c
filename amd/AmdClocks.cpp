// Clock and TDP bodies shared by several AMD models.
#include "amd/AmdClocks.h"

#include <cmath>
#include <cstdint>

#include "amd/AmdCodeNames.h"
#include "amd/AmdCoreCounts.h"
#include "amd/Fam15hPState.h"
#include "cpu/InfoText.h"
#include "cpu/ReadMsrPair.h"

namespace amd {

namespace {

// The northbridge functions of families 10h and 15h: bus 0, device 0x18.
constexpr u8 NB_DEVICE = 0x18;

// Family 15h: the power value and its conversion factor.
constexpr u8 POWER_VALUE_FUNCTION = 4;
constexpr u32 POWER_VALUE_REG = 0x1B8;
constexpr u8 POWER_FACTOR_FUNCTION = 5;
constexpr u32 POWER_FACTOR_REG = 0xE8;
constexpr double WATTS_PER_POWER_UNIT = 1.525e-05;

// Family 10h: the P-state 0 voltage code and current offset.
constexpr u8 NB_MISC_FUNCTION = 3;
constexpr u32 VOLTAGE_CODE_REG = 0xD8;
constexpr u32 CURRENT_OFFSET_REG = 0x1FC;

// SMN: the package power limit in watts, bits 8:1.
constexpr u32 SMN_TDP = 0x5D378;

// The graphics clock: FID and divisor registers by graphics generation.
constexpr u32 MODEL_MASK = 0xFF0FF0;
constexpr u32 GFX_FID_OLD = 0xFF000000;
constexpr u32 GFX_FID_NEW = 0xC0500000;
constexpr u32 GFX_DID_GEN1 = 0xE0107060;
constexpr u32 GFX_DID_GEN3 = 0xC010706C;
constexpr u32 GFX_DID_GEN4_LOW = 0xC0107064;
constexpr u32 GFX_DID_GEN4_HIGH = 0xC0107068;

int GraphicsGeneration() {
    switch (platform::GetOs().Cpuid(1, 0).eax & MODEL_MASK) {
    case 0x610F00:
        return 1;
    case 0x610F30:
        return 2;
    case 0x630F00:
    case 0x630F80:
        return 3;
    case 0x700F00:
        return 4;
    default:
        return 0;
    }
}

u32 ReadNorthbridge(const CPU& cpu, u8 function, u32 offset) {
    u32 value = 0;
    cpu.m_hwTable->ReadPciConfig(0, NB_DEVICE, function, offset, &value, PciAccessCode);
    return value;
}

u32 Family15hTDP(CPU& cpu, TdpRounding rounding) {
    const u32 t = ReadNorthbridge(cpu, POWER_VALUE_FUNCTION, POWER_VALUE_REG) & 0xFFFF;
    const u32 e = ReadNorthbridge(cpu, POWER_FACTOR_FUNCTION, POWER_FACTOR_REG);
    const u32 k = ((e & 0x3FF) << 6) + ((e >> 10) & 0x3F);
    // The low 24 bits of the 32-bit product: w stays below 256 W.
    const u32 p = (k * t) & 0xFFFFFF;
    const double w = p * WATTS_PER_POWER_UNIT;
    if (rounding == TdpRounding::Truncate) {
        return static_cast<u32>(std::trunc(w));
    }
    const float wf = static_cast<float>(w);
    return static_cast<u32>(std::trunc((wf * 10.0f + 5.0f) / 10.0f));
}

u32 Family10hTDP(CPU& cpu) {
    const u32 code = (ReadNorthbridge(cpu, NB_MISC_FUNCTION, VOLTAGE_CODE_REG) >> 8) & 0x7F;
    const float voltage = static_cast<float>(1.55 - code * 0.0125);

    // Read into locals: the scratch pair keeps what it held.
    u32 low = 0;
    u32 high = 0;
    ReadMsrPair(cpu.m_hwTable, MSR_PSTATE_DEF_0, &low, &high);
    const u32 current = high & 0xFF;
    const u32 exponent = (high >> 8) & 3;

    const u32 caps = ReadNorthbridgeCaps(cpu);
    const int cores = static_cast<int>(CapsCoreNum(caps) + 1);
    const int node = static_cast<int>((caps >> 29) & 1);

    const u32 offsetReg = ReadNorthbridge(cpu, NB_MISC_FUNCTION, CURRENT_OFFSET_REG);
    const int offset = static_cast<int>(((offsetReg >> 22) & 0xF) * 2);

    // Every value here is small (I at most 255 x 8), so each truncation to a
    // 32-bit integer is in range.
    const float amps = static_cast<float>(current) / std::pow(10.0f, static_cast<float>(exponent)) *
                       static_cast<float>(cores);
    const int32_t p1 = static_cast<int32_t>(
        std::trunc(static_cast<float>(static_cast<int32_t>(std::trunc(amps - offset))) * voltage));
    const int32_t p2 = static_cast<int32_t>(std::trunc(
        static_cast<float>(static_cast<int32_t>(std::trunc((node + 1) * amps))) * voltage));

    // A current offset above the current, or a voltage code past 1.55 V,
    // makes a negative figure: no power, rather than a wrapped count of watts.
    const auto watts = [](int32_t p) { return p < 0 ? 0u : static_cast<u32>(p); };
    const std::wstring revision = cpu.GetCPUInfo(CPUInfoItem::Revision);
    if (infotext::Contains(revision, codename::kWordRevisionPrefix)) {
        return watts(p2);
    }
    if (infotext::Contains(revision, codename::kWordRevisionB) ||
        infotext::Contains(revision, codename::kWordRevisionC)) {
        return watts(p1);
    }
    return watts(p2);
}

} // namespace

double AM4GetCoreClock(CPU&) {
    return 100.0;
}

float FM2GetAPUFrequency(CPU& cpu) {
    const int generation = GraphicsGeneration();
    const u32 fidRegister = generation >= 3 ? GFX_FID_NEW : GFX_FID_OLD;
    const u32 fid = (cpu.ReadSMU(fidRegister, 0) >> 1) & 0x3F;
    const double reference = cpu.GetCoreClock();
    const float f = static_cast<float>(reference * (fid + 16));

    u32 did = 0;
    switch (generation) {
    case 1:
    case 2:
        did = (cpu.ReadSMU(GFX_DID_GEN1, 0) >> 23) & 0x7F;
        break;
    case 3:
        did = cpu.ReadSMU(GFX_DID_GEN3, 0) & 0x7F;
        break;
    case 4: {
        const u32 a = cpu.ReadSMU(GFX_DID_GEN4_LOW, 0);
        const u32 b = cpu.ReadSMU(GFX_DID_GEN4_HIGH, 0);
        did = ((b << 1) | (a >> 31)) & 0x7F;
        break;
    }
    default:
        break;
    }
    // Without a divisor (no known graphics, or a register reading 0) there is
    // no clock to report.
    if (did == 0) {
        return 0.0f;
    }
    // The clock in hundredths of a MHz, a half rounding up. With a reference
    // of at most 131 MHz and a divisor of at least 1, q stays far inside the
    // 32-bit range.
    const float q = (f * 10000.0f) / static_cast<float>(did * 25);
    int32_t n = static_cast<int32_t>(std::trunc(q));
    if (n % 100 >= 50) {
        n += 100;
    }
    return static_cast<float>(n / 100);
}

u32 AM5GetTDP(CPU& cpu) {
    return (cpu.ReadSMU(SMN_TDP, 0) >> 1) & 0xFF;
}

u32 AM3PlusGetTDP(CPU& cpu, TdpRounding rounding) {
    if (cpu.bAM3Plus()) {
        return Family15hTDP(cpu, rounding);
    }
    return Family10hTDP(cpu);
}

} // namespace amd
