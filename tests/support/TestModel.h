// TestModel: a processor model for tests of the dispatcher and the exports.
// It records every operation called, with its arguments, and answers with the
// values scripted in its public fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cpu/CPU.h"

namespace testing_support {

class TestModel : public CPU {
public:
    explicit TestModel(const HwAccessTable* table = nullptr) { m_hwTable = table; }

    // Scripted answers.
    u32 retU32 = 0;
    float retFloat = 0.0f;
    double retDouble = 0.0;
    bool retBool = false;
    std::wstring retText;
    u32 out1 = 0, out2 = 0, out3 = 0; // values written through out-pointers
    float outF1 = 0.0f, outF2 = 0.0f;
    int tableBytes = 32; // how many table bytes the table getters fill
    u8 tableBase = 0;    // byte i of a filled table is tableBase + i

    std::vector<std::string> calls;
    // When set, the next operation throws std::bad_alloc after recording.
    bool throwNext = false;

    std::wstring GetCPUInfo(int item) override;
    bool IsTurboDisabled() override;
    u32 GetCPUTurboRatio(u8 ratios[32]) override;
    void GetCPUMaxMinRatio(float* max, float* min) override;
    void GetAtomTurboRatio(u8 ratios[32]) override;
    void SetCPUTurboRatio(int index, u8 ratio) override;
    void SetCPUAtomTurboRatio(int index, u8 ratio) override;
    float GetCPUMutilper() override;
    float GetRingMutilper() override;
    float GetRingsetMutilper() override;
    void GetMailBoxData(u32 command, u32 param, u32* data, u8 raw) override;
    void GetMailBoxOffsetData(u32 domain, u32* offset) override;
    void GetCoreAndThreadCount(u32* cores, u32* threads) override;
    u32 GetCPUCoreTemp() override;
    u32 GetCPUCoreTempTjmax() override;
    void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) override;
    void SetRingMutilper(float ratio) override;
    void ChangPSate() override;
    void SetPB0Ratio(float ratio) override;
    void SetPB1Ratio(float ratio) override;
    void SetPB2Ratio(float ratio) override;
    void SetMailBoxData(u32 command, u32 param, u32 value, u8 raw) override;
    void SetMailBoxOffsetData(u32 domain, u32 offset) override;
    float GetCPUsetMutilper() override;
    float GetCPUPerCoreRatio() override;
    void SetCPUEIST(u8 enable) override;
    void SetCPUTurboBoost(u8 flag) override;
    double GetCoreClock() override;
    u32 ReadSMU(u32 address, u32 die) override;
    void WriteSMU(u32 address, u32 andMask, u32 orBits) override;
    float GetAPUFrequency() override;
    u32 GetCoreNum() override;
    bool bAM3Plus() override;
    u32 GetTDP() override;
    void GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) override;
    void SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) override;
    void GetCurrentLimit(u32* amps) override;
    void SetCurrentLimit(u32 amps) override;
    void GetTVBFreqClip(u32* on) override;
    void SetTVBFreqClip(int on) override;
    bool bX3DCPU() override;

private:
    void Fill(u8 ratios[32]) const;
    void Record(const std::string& call);
};

// A model that keeps every base body and only provides the one operation
// that has none; for tests of the base class's own bodies.
class BaseModel : public CPU {
public:
    explicit BaseModel(const HwAccessTable* table = nullptr) { m_hwTable = table; }
    void SetCPUMutilper(float, u8, u8) override {}
};

} // namespace testing_support
