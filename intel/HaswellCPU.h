// HaswellCPU: Haswell desktop processors. The brand text is kept in CPU::m_brandName.
#pragma once

#include <string>

#include "cpu/CPU.h"

class HaswellCPU : public CPU {
public:
    explicit HaswellCPU(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    u32 GetCPUTurboRatio(u8 ratios[32]) override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    float GetCPUsetMutilper() override;
    u32 GetTDP() override;
    void SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) override;
    void SetCurrentLimit(u32 amps) override;
};
