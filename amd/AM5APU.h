// AM5APU: families 19h and 1Ah on socket AM5.
#pragma once

#include <string>

#include "cpu/CPU.h"

// Reads the code name anew from CPUID whenever a path depends on it, and hands clock, count and
// ratio work to bodies shared with other models. The hardware table is kept as a pointer and must
// outlive the object.
class AM5APU : public CPU {
public:
    explicit AM5APU(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    void GetCPUMaxMinRatio(float* max, float* min) override;
    float GetCPUMutilper() override;
    void GetCoreAndThreadCount(u32* cores, u32* threads) override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    void SetPB1Ratio(float ratio) override;
    void SetPB2Ratio(float ratio) override;
    float GetCPUsetMutilper() override;
    double GetCoreClock() override;
    float GetAPUFrequency() override;
    u32 GetCoreNum() override;
    u32 GetTDP() override;
    bool bX3DCPU() override;
};
