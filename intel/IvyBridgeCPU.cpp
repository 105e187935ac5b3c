// IvyBridgeCPU: construction and the operations it performs its own way.
#include "intel/IvyBridgeCPU.h"

#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

// Sets up the Ivy Bridge model and forwards its tuning calls to bodies shared with other Intel
// models. The constructor stores the access table, then asks GetCPUInfo for the brand text and the
// base class for the counts. During construction that virtual call resolves to this class's own
// override.
IvyBridgeCPU::IvyBridgeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

namespace {

const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA1155",
    .processNode = L"22 nm",
    .instructionSets = intel::kInstructionsAvx,
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = intel::kCache32K,
    .l2Cache = intel::kCache256K,
    .l3 = intel::L3Form::Number,
};

} // namespace

std::wstring IvyBridgeCPU::GetCPUInfo(int item) {
    switch (item) {
    case CPUInfoItem::CodeName:
        return intel::codename::kIvyBridge;
    case CPUInfoItem::Revision: {
        // The stepping table, but stepping 3 has no name here (4 is C0).
        const u32 stepping = intel::CpuStepping();
        return stepping == 3 ? std::wstring() : intel::SteppingText(stepping);
    }
    default:
        // Items without a case of their own are answered by the shared lookup, using kTexts.
        return intel::IntelInfoItem(*this, item, kTexts);
    }
}

void IvyBridgeCPU::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    intel::SandyBridgeSetCPUMutilper(*this, ratio, altPath, maxRatio);
}

float IvyBridgeCPU::GetCPUsetMutilper() {
    // Reads MSR 0x199 whichever path the last set took.
    return intel::SandyBridgeGetCPUsetMutilper(*this);
}

u32 IvyBridgeCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void IvyBridgeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    // The window argument has no effect here, and a set lock bit leaves the limits unchanged
    // without telling the caller.
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void IvyBridgeCPU::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
