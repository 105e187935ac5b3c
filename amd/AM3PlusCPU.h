// AM3PlusCPU: families 10h and 15h on sockets AM3 and AM3+.
#pragma once

#include <string>

#include "cpu/CPU.h"

// Reports texts, clocks, counts and TDP and rewrites P-state ratios, reaching the registers
// through the hardware table. The constructor stores only a pointer to that table, so the table
// must outlive the object.
class AM3PlusCPU : public CPU {
public:
    explicit AM3PlusCPU(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    void GetCPUMaxMinRatio(float* max, float* min) override;
    float GetCPUMutilper() override;
    void GetCoreAndThreadCount(u32* cores, u32* threads) override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    void SetPB0Ratio(float ratio) override;
    void SetPB1Ratio(float ratio) override;
    float GetCPUsetMutilper() override;
    u32 GetCoreNum() override;
    u32 GetTDP() override;
};
