// SandyBridgeCPU: construction and the operations it performs its own way.
#include "intel/SandyBridgeCPU.h"

#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"

// Sets up the Sandy Bridge model, answers its code name and revision itself, and hands multiplier,
// TDP and limit calls to shared bodies. The constructor stores the access table before it queries
// the brand text and the counts. The setters return nothing, so a refused ratio or a locked
// register goes unreported.
SandyBridgeCPU::SandyBridgeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    CPU::m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

namespace {

const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA1155",
    .processNode = L"32 nm",
    .instructionSets = intel::kInstructionsAvx,
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = intel::kCache32K,
    .l2Cache = intel::kCache256K,
    .l3 = intel::L3Form::Number,
};

} // namespace

std::wstring SandyBridgeCPU::GetCPUInfo(int item) {
    switch (item) {
    case CPUInfoItem::CodeName:
        return intel::codename::kSandyBridge;
    case CPUInfoItem::Revision: {
        const u32 stepping = intel::CpuStepping();
        // Steppings 5 and 6 share one name, 7 has its own, and any other gets the fallback text.
        if (stepping == 5 || stepping == 6) {
            return L"D1";
        }
        return stepping == 7 ? L"D2" : L"UNKNOW!";
    }
    default:
        return intel::IntelInfoItem(*this, item, kTexts);
    }
}

void SandyBridgeCPU::SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) {
    intel::SandyBridgeSetCPUMutilper(*this, ratio, altPath, maxRatio);
}

float SandyBridgeCPU::GetCPUsetMutilper() {
    return intel::SandyBridgeGetCPUsetMutilper(*this);
}

u32 SandyBridgeCPU::GetTDP() {
    // With a power unit of 3, a raw field of 760 is 760 / 8 = 95 W.
    return intel::SandyBridgeGetTDP(*this);
}

void SandyBridgeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SandyBridgeCPU::SetCurrentLimit(u32 amps) {
    // 100 A is stored as 800 eighths; from 1024 A up the field stays at 8191.
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
