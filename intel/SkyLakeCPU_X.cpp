// SkyLakeCPU_X: construction and the operations it performs its own way.
#include "intel/SkyLakeCPU_X.h"

#include "intel/IntelCodeNames.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/IntelTurboRatios.h"

SkyLakeCPU_X::SkyLakeCPU_X(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring SkyLakeCPU_X::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

u32 SkyLakeCPU_X::GetCPUTurboRatio(u8 ratios[32]) {
    // Grouped whatever the core count.
    intel::ReadGroupedTurboTable(*this, intel::MSR_TURBO_RATIO_LIMIT, intel::MSR_TURBO_RATIO_LIMIT1,
                                 ratios);
    return intel::BoardOrMailboxMaxRatio(*this);
}

void SkyLakeCPU_X::SetCPUMutilper(float ratio, u8, u8) {
    if (!intel::MultiplierFits(ratio)) {
        return;
    }
    const u32 oneCoreRatio = intel::ReadOneCoreTurboRatio(*this);
    intel::WritePerfCtlRatio(*this, ratio);
    // Skylake-X and Cascade Lake take the one-core turbo ratio as their
    // maximum.
    using namespace intel::codename;
    if (intel::CodeNameContains(*this, kWordSkyLakeX) ||
        intel::CodeNameContains(*this, kWordCascadeLake)) {
        RunOcMailboxSequence([&] { intel::WriteMailboxMaxRatio(*this, oneCoreRatio); });
    }
}

float SkyLakeCPU_X::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 SkyLakeCPU_X::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SkyLakeCPU_X::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    CPU::GetPowerLimit(pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU_X::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU_X::GetCurrentLimit(u32* amps) {
    intel::SkyLakeGetCurrentLimit(*this, amps);
}

void SkyLakeCPU_X::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
