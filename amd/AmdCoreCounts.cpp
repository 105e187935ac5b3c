// Core and thread counts of the AMD models, from CPUID and the northbridge
// capabilities register.
#include "amd/AmdCoreCounts.h"

namespace amd {

namespace {

// CPUID 0x80000008 ECX bits 7:0: logical processors minus one.
u32 LogicalProcessorCount() {
    return (platform::GetOs().Cpuid(0x80000008, 0).ecx & 0xFF) + 1;
}

// Northbridge capabilities register of families 10h and 15h (bus 0, device
// 0x18, function 3); bits 12, 13 and 15 hold the number of cores minus one.
constexpr u8 NB_CAPS_DEVICE = 0x18;
constexpr u8 NB_CAPS_FUNCTION = 3;
constexpr u32 NB_CAPS_REG = 0xE8;

} // namespace

void AM3PlusGetCoreAndThreadCount(CPU& cpu, u32* cores, u32* threads) {
    const u32 logical = LogicalProcessorCount();
    *cores = logical;
    *threads = logical;
    cpu.m_coreCountCopy = *cores;
}

void AM5GetCoreAndThreadCount(CPU& cpu, u32* cores, u32* threads) {
    *threads = LogicalProcessorCount();
    // CPUID 0x8000001E EBX bits 15:8: logical processors per core minus one.
    const u32 ebx = platform::GetOs().Cpuid(0x8000001E, 0).ebx;
    const u32 perCoreMinusOne = (ebx & cpu.BuildBitMask(15, 8, false)) >> 8;
    // Both values are at most 256, so the signed division is exact in range
    // and its divisor is at least 1.
    *cores = static_cast<u32>(static_cast<int32_t>(*threads) /
                              static_cast<int32_t>(perCoreMinusOne + 1));
    cpu.m_coreCountCopy = *cores;
}

u32 AM3PlusGetCoreNum(CPU& cpu) {
    return CapsCoreNum(ReadNorthbridgeCaps(cpu));
}

u32 ReadNorthbridgeCaps(const CPU& cpu) {
    u32 value = 0;
    cpu.m_hwTable->ReadPciConfig(0, NB_CAPS_DEVICE, NB_CAPS_FUNCTION, NB_CAPS_REG, &value,
                                 PciAccessCode);
    return value;
}

u32 CapsCoreNum(u32 caps) {
    return ((caps >> 12) & 1) | (((caps >> 13) & 1) << 1) | (((caps >> 15) & 1) << 2);
}

u32 SP3r2GetCoreNum(CPU&) {
    return 16;
}

} // namespace amd
