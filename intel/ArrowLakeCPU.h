// ArrowLakeCPU: Meteor Lake and Arrow Lake hybrid processors.
#pragma once

#include <string>

#include "cpu/CPU.h"

// Treats P-cores and atom cores as two groups, each with its own counts and turbo table.
// GetHybridCoreInfo takes its results from a process-wide cache once one object has filled it, so
// later objects skip the walk over the processors. The P-core turbo table is read according to the
// P-core count by device id, so that count has to be known before GetCPUTurboRatio runs.
class ArrowLakeCPU : public CPU {
public:
    explicit ArrowLakeCPU(const HwAccessTable* hwTable);

    std::wstring GetCPUInfo(int item) override;
    u32 GetCPUTurboRatio(u8 ratios[32]) override;
    void GetAtomTurboRatio(u8 ratios[32]) override;
    // An index outside 0..7 changes no ratio, but the atom group words are still rewritten.
    void SetCPUAtomTurboRatio(int index, u8 ratio) override;
    void GetHybridCoreInfo(u32* performanceCoresByDeviceId, u32* atomCoresByDeviceId,
                           u32* performanceCores, u32* performanceThreads, u32* atomCores,
                           u32* atomThreads) override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    void SetMailBoxData(u32 command, u32 param, u32 value, u8 raw) override;
    float GetCPUsetMutilper() override;
    u32 GetTDP() override;
    void GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) override;
    void SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) override;
    void GetCurrentLimit(u32* amps) override;
    void SetCurrentLimit(u32 amps) override;
    void GetTVBFreqClip(u32* on) override;
    void SetTVBFreqClip(int on) override;

    // Hides the base field of the same name: code holding a CPU reference reads CPU::m_brandName,
    // not this text.
    std::wstring m_brandName;
    // 1 when the board firmware reports a refresh part.
    u8 m_isRefresh = 0;
    // The one-core turbo ratio found at construction.
    u8 m_maxTurboRatio = 0;
};
