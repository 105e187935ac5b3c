// SkyLakeCPU_X: Skylake-X, Cascade Lake-X and Kaby Lake-X processors (X299 chipset).
#pragma once

#include <string>

#include "cpu/CPU.h"

// Supplies the model-specific overrides behind the CPU interface, so callers holding a CPU
// reference reach this model's ratio, power and current-limit code by virtual dispatch. Limits
// cross the interface in whole watts, seconds and amps.
class SkyLakeCPU_X : public CPU {
public:
    explicit SkyLakeCPU_X(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    u32 GetCPUTurboRatio(u8 ratios[32]) override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    float GetCPUsetMutilper() override;
    u32 GetTDP() override;
    void GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) override;
    void SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) override;
    void GetCurrentLimit(u32* amps) override;
    void SetCurrentLimit(u32 amps) override;

    std::wstring m_brandName;
};
