// IvyBridgeCPU: Ivy Bridge desktop processors.
#pragma once

#include <string>

#include "cpu/CPU.h"

// Declares the Ivy Bridge model: the base-class operations it overrides for information texts,
// multiplier, TDP and limits, and the brand text its constructor fills.
class IvyBridgeCPU : public CPU {
public:
    explicit IvyBridgeCPU(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    float GetCPUsetMutilper() override;
    u32 GetTDP() override;
    void SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) override;
    void SetCurrentLimit(u32 amps) override;

    std::wstring m_brandName;
};
