// SandyBridgeCPU_EP: Sandy Bridge-E and Ivy Bridge-E processors.
#pragma once

#include <string>

#include "cpu/CPU.h"

// Declares the model that covers both Sandy Bridge-E and Ivy Bridge-E, with its overrides for
// information texts, multiplier, TDP and limits, and its brand text.
class SandyBridgeCPU_EP : public CPU {
public:
    explicit SandyBridgeCPU_EP(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    float GetCPUsetMutilper() override;
    u32 GetTDP() override;
    void SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) override;
    void SetCurrentLimit(u32 amps) override;

    std::wstring m_brandName;
};
