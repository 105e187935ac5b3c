// SkyLakeCPU: construction and the operations it performs its own way.
#include "intel/SkyLakeCPU.h"

#include "intel/IntelCodeNames.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/IntelTurboRatios.h"

SkyLakeCPU::SkyLakeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

std::wstring SkyLakeCPU::GetCPUInfo(int item) {
    return CPU::GetCPUInfo(item);
}

u32 SkyLakeCPU::GetCPUTurboRatio(u8 ratios[32]) {
    return intel::FlatOrGroupedTurboRatio(*this, m_coreCountCopy, ratios);
}

void SkyLakeCPU::SetCPUMutilper(float ratio, u8, u8) {
    if (!intel::MultiplierFits(ratio)) {
        return;
    }
    const u32 oneCoreRatio = intel::ReadOneCoreTurboRatio(*this);
    intel::WritePerfCtlRatio(*this, ratio);
    using namespace intel::codename;
    // Coffee, Comet and Rocket Lake take the one-core turbo ratio as their
    // maximum; Comet and Rocket Lake also need the feature bits.
    if (intel::CodeNameContains(*this, kWordCoffee) || intel::CodeNameContains(*this, kWordComet) ||
        intel::CodeNameContains(*this, kWordRocket)) {
        RunOcMailboxSequence([&] {
            intel::WriteMailboxMaxRatio(*this, oneCoreRatio);
            if (intel::CodeNameContains(*this, kWordComet) ||
                intel::CodeNameContains(*this, kWordRocket)) {
                intel::SetMailboxMultiplierFeatureBits(*this);
            }
        });
    }
}

float SkyLakeCPU::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 SkyLakeCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SkyLakeCPU::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    intel::SkyLakeGetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SkyLakeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU::GetCurrentLimit(u32* amps) {
    intel::SkyLakeGetCurrentLimit(*this, amps);
}

void SkyLakeCPU::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
