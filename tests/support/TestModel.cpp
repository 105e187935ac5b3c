/*
 * Implements the CPU operations as a recording stub. Each operation first passes its name and
 * input arguments to Record, then answers from the public fields, which operations of the same
 * return type share. Setters only record. Because recording comes first, a scripted throw leaves
 * the caller's outputs unwritten.
 */
#include "TestModel.h"

#include <new>
#include <sstream>

namespace testing_support {

namespace {

// Gives the call as text with commas and no spaces, numbers in decimal: ReadSMU with address 0x10
// and die 1 becomes "ReadSMU(16,1)". The unary plus promotes u8 to int, so a ratio of 45 prints as
// "45" and not as the character '-'.
template <typename... Args> std::string Format(const char* name, Args... args) {
    std::ostringstream os;
    os << name << "(";
    bool first = true;
    ((os << (first ? "" : ",") << +args, first = false), ...);
    os << ")";
    return os.str();
}

} // namespace

void TestModel::Record(const std::string& call) {
    // Stored before the throw, so a test can still see the call that failed.
    calls.push_back(call);
    if (throwNext) {
        // Cleared before throwing, so only one operation fails and the next one answers normally.
        throwNext = false;
        throw std::bad_alloc();
    }
}

void TestModel::Fill(u8 ratios[32]) const {
    // Stops at tableBytes or 32, whichever is smaller; bytes past that keep what the caller had
    // there, which shows whether a short table is handled. Values wrap at 256: with tableBase 250,
    // byte 10 is 4.
    for (int i = 0; i < tableBytes && i < 32; ++i) {
        ratios[i] = static_cast<u8>(tableBase + i);
    }
}

std::wstring TestModel::GetCPUInfo(int item) {
    Record(Format("GetCPUInfo", item));
    return retText;
}
bool TestModel::IsTurboDisabled() {
    Record("IsTurboDisabled()");
    return retBool;
}
// Answers twice: the table through Fill and the scripted retU32 as the return value, which is
// independent of tableBytes.
u32 TestModel::GetCPUTurboRatio(u8 ratios[32]) {
    Record("GetCPUTurboRatio()");
    Fill(ratios);
    return retU32;
}
// outF1 is the maximum and outF2 the minimum; nothing checks their order. Both pointers must be
// valid.
void TestModel::GetCPUMaxMinRatio(float* max, float* min) {
    Record("GetCPUMaxMinRatio()");
    *max = outF1;
    *min = outF2;
}
void TestModel::GetAtomTurboRatio(u8 ratios[32]) {
    Record("GetAtomTurboRatio()");
    Fill(ratios);
}
// The index is recorded as given, with no range check, so a test sees exactly what the caller
// passed on.
void TestModel::SetCPUTurboRatio(int index, u8 ratio) {
    Record(Format("SetCPUTurboRatio", index, ratio));
}
void TestModel::SetCPUAtomTurboRatio(int index, u8 ratio) {
    Record(Format("SetCPUAtomTurboRatio", index, ratio));
}
float TestModel::GetCPUMutilper() {
    Record("GetCPUMutilper()");
    return retFloat;
}
float TestModel::GetRingMutilper() {
    Record("GetRingMutilper()");
    return retFloat;
}
float TestModel::GetRingsetMutilper() {
    Record("GetRingsetMutilper()");
    return retFloat;
}
// Only the inputs appear in the recorded text; the out-pointer is left out because its value would
// differ between runs.
void TestModel::GetMailBoxData(u32 command, u32 param, u32* data, u8 raw) {
    Record(Format("GetMailBoxData", command, param, raw));
    *data = out1;
}
void TestModel::GetMailBoxOffsetData(u32 domain, u32* offset) {
    Record(Format("GetMailBoxOffsetData", domain));
    *offset = out1;
}
// Cores come from out1 and threads from out2, the same fields the mailbox and limit getters use,
// so set them again between different calls.
void TestModel::GetCoreAndThreadCount(u32* cores, u32* threads) {
    Record("GetCoreAndThreadCount()");
    *cores = out1;
    *threads = out2;
}
u32 TestModel::GetCPUCoreTemp() {
    Record("GetCPUCoreTemp()");
    return retU32;
}
u32 TestModel::GetCPUCoreTempTjmax() {
    Record("GetCPUCoreTempTjmax()");
    return retU32;
}
// The float prints in the stream's default format: 45.0f gives "45" and 45.5f gives "45.5".
void TestModel::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    Record(Format("SetCPUMutilper", ratio, altPath, maxRatio));
}
void TestModel::SetRingMutilper(float ratio) {
    Record(Format("SetRingMutilper", ratio));
}
void TestModel::ChangPSate() {
    Record("ChangPSate()");
}
void TestModel::SetPB0Ratio(float ratio) {
    Record(Format("SetPB0Ratio", ratio));
}
void TestModel::SetPB1Ratio(float ratio) {
    Record(Format("SetPB1Ratio", ratio));
}
void TestModel::SetPB2Ratio(float ratio) {
    Record(Format("SetPB2Ratio", ratio));
}
void TestModel::SetMailBoxData(u32 command, u32 param, u32 value, u8 raw) {
    Record(Format("SetMailBoxData", command, param, value, raw));
}
void TestModel::SetMailBoxOffsetData(u32 domain, u32 offset) {
    Record(Format("SetMailBoxOffsetData", domain, offset));
}
float TestModel::GetCPUsetMutilper() {
    Record("GetCPUsetMutilper()");
    return retFloat;
}
float TestModel::GetCPUPerCoreRatio() {
    Record("GetCPUPerCoreRatio()");
    return retFloat;
}
void TestModel::SetCPUEIST(u8 enable) {
    Record(Format("SetCPUEIST", enable));
}
void TestModel::SetCPUTurboBoost(u8 flag) {
    Record(Format("SetCPUTurboBoost", flag));
}
double TestModel::GetCoreClock() {
    Record("GetCoreClock()");
    return retDouble;
}
// The address does not select the answer: each read returns retU32, whatever WriteSMU was given
// before.
u32 TestModel::ReadSMU(u32 address, u32 die) {
    Record(Format("ReadSMU", address, die));
    return retU32;
}
void TestModel::WriteSMU(u32 address, u32 andMask, u32 orBits) {
    Record(Format("WriteSMU", address, andMask, orBits));
}
float TestModel::GetAPUFrequency() {
    Record("GetAPUFrequency()");
    return retFloat;
}
u32 TestModel::GetCoreNum() {
    Record("GetCoreNum()");
    return retU32;
}
bool TestModel::bAM3Plus() {
    Record("bAM3Plus()");
    return retBool;
}
u32 TestModel::GetTDP() {
    Record("GetTDP()");
    return retU32;
}
// Scripted in parameter order: out1 is PL2, out2 is PL1 and out3 the window.
void TestModel::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    Record("GetPowerLimit()");
    *pl2Watts = out1;
    *pl1Watts = out2;
    *pl1WindowSeconds = out3;
}
// The arguments are signed, so a negative value is recorded with its minus sign.
void TestModel::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    Record(Format("SetPowerLimit", pl2Watts, pl1Watts, pl1WindowSeconds));
}
void TestModel::GetCurrentLimit(u32* amps) {
    Record("GetCurrentLimit()");
    *amps = out1;
}
void TestModel::SetCurrentLimit(u32 amps) {
    Record(Format("SetCurrentLimit", amps));
}
void TestModel::GetTVBFreqClip(u32* on) {
    Record("GetTVBFreqClip()");
    *on = out1;
}
void TestModel::SetTVBFreqClip(int on) {
    Record(Format("SetTVBFreqClip", on));
}
// Shares retBool with IsTurboDisabled and bAM3Plus, so the three cannot be scripted differently at
// once.
bool TestModel::bX3DCPU() {
    Record("bX3DCPU()");
    return retBool;
}

} // namespace testing_support
