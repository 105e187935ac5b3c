// FM2APU: family 15h processors with integrated graphics on sockets FM2 and FM2+.
#pragma once

#include <string>

#include "cpu/CPU.h"

// Reads and sets one processor's clocks and P-states and describes it in text, with m_msrLow and
// m_msrHigh as scratch shared between P-state reads and writes.
class FM2APU : public CPU {
public:
    // Keeps the pointer, so the table must outlive the object.
    explicit FM2APU(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    void GetCPUMaxMinRatio(float* max, float* min) override;
    float GetCPUMutilper() override;
    void GetCoreAndThreadCount(u32* cores, u32* threads) override;
    // Ignores both byte arguments.
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    void SetPB0Ratio(float ratio) override;
    void SetPB1Ratio(float ratio) override;
    void SetPB2Ratio(float ratio) override;
    float GetCPUsetMutilper() override;
    double GetCoreClock() override;
    void SetCoreClock(double mhz) override;
    float GetAPUFrequency() override;
    u32 GetCoreNum() override;
    u32 GetTDP() override;
};
