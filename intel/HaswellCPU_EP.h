// HaswellCPU_EP: Haswell-E/EP and Broadwell-E/EP processors.
#pragma once

#include <string>

#include "cpu/CPU.h"

// Handles parts whose turbo table spans three registers and whose package power limits are held
// twice, so SetPowerLimit repeats an accepted setting in PCI configuration space.
class HaswellCPU_EP : public CPU {
public:
    explicit HaswellCPU_EP(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    u32 GetCPUTurboRatio(u8 ratios[32]) override;
    void SetCPUTurboRatio(int index, u8 ratio) override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    float GetCPUsetMutilper() override;
    u32 GetTDP() override;
    void SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) override;
    void SetCurrentLimit(u32 amps) override;

    // Filled by the constructor in place of CPU::m_brandName, which it hides.
    std::wstring m_brandName;
};
