// SkyLakeCPU: construction and the operations it performs its own way.
#include "intel/SkyLakeCPU.h"

#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/IntelTurboRatios.h"

// Serves several desktop and mobile generations with one class, telling them apart at run time by
// their code name. SkyLakeCodeName derives that name from the processor signature, and both the
// information texts and the multiplier setter branch on words found in it. A changed code name or
// search word can therefore also change which mailbox writes are made. The remaining operations go
// to shared Intel bodies.
SkyLakeCPU::SkyLakeCPU(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

namespace {

// The texts of every code name but those that the body tests for.
const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA1151",
    .processNode = L"14 nm",
    .instructionSets = intel::kInstructionsTsx,
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = intel::kCache32K,
    .l2Cache = intel::kCache256K,
    .l3 = intel::L3Form::Copy,
};

// The first match wins; a signature that no rule names is Kaby Lake.
const wchar_t* SkyLakeCodeName() {
    switch (intel::CpuSignature()) {
    case 0xA0670:
        return intel::codename::kRocketLake;
    case 0xA0650:
        return intel::codename::kCometLake;
    case 0x806C0:
        return intel::codename::kTigerLake;
    case 0x506E0:
        return intel::codename::kSkyLake;
    case 0x906E0:
        // This signature covers two generations, so the stepping decides: 9 is Kaby Lake, 10 and
        // above are Coffee Lake.
        return intel::CpuStepping() >= 10 ? intel::codename::kCoffeeLake
                                          : intel::codename::kKabyLake;
    default:
        return intel::codename::kKabyLake;
    }
}

} // namespace

std::wstring SkyLakeCPU::GetCPUInfo(int item) {
    using namespace intel::codename;
    switch (item) {
    case CPUInfoItem::CodeName:
        return SkyLakeCodeName();
    case CPUInfoItem::Socket:
        if (intel::CodeNameContains(*this, kWordRocketLake) ||
            intel::CodeNameContains(*this, kWordCometLake)) {
            return L"LGA1200";
        }
        // Leaving the switch falls through to the shared lookup, which supplies the kTexts value
        // for the other code names.
        break;
    case CPUInfoItem::ProcessNode:
        if (intel::CodeNameContains(*this, kWordTigerLake)) {
            return L"10 nm";
        }
        break;
    case CPUInfoItem::InstructionSets:
        if (intel::CodeNameContains(*this, kWordTigerLake)) {
            return L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX(1,2,512F), FMA3, SHA";
        }
        break;
    case CPUInfoItem::L1DataCache:
        if (intel::CodeNameContains(*this, kWordTigerLake)) {
            return intel::CoreCountText(*this, L"%d x 48 KBytes");
        }
        break;
    case CPUInfoItem::L2Cache:
        if (intel::CodeNameContains(*this, kWordTigerLake)) {
            return intel::CoreCountText(*this, L"%d x 1280 KBytes");
        }
        break;
    default:
        break;
    }
    return intel::IntelInfoItem(*this, item, kTexts);
}

u32 SkyLakeCPU::GetCPUTurboRatio(u8 ratios[32]) {
    // Up to eight cores the table comes from MSR 0x1AD alone; above that the ratios are expanded
    // by the group counts of MSR 0x1AE.
    return intel::FlatOrGroupedTurboRatio(*this, m_coreCountCopy, ratios);
}

void SkyLakeCPU::SetCPUMutilper(float ratio, u8, u8) {
    if (!intel::MultiplierFits(ratio)) {
        return;
    }
    // Kept in a local, because the following write reloads the scratch pair from another register.
    const u32 oneCoreRatio = intel::ReadOneCoreTurboRatio(*this);
    // Done for every code name; the mailbox steps below only add to it.
    intel::WritePerfCtlRatio(*this, ratio);
    using namespace intel::codename;
    // Coffee, Comet and Rocket Lake take the one-core turbo ratio as their
    // maximum; Comet and Rocket Lake also need the feature bits.
    if (intel::CodeNameContains(*this, kWordCoffee) || intel::CodeNameContains(*this, kWordComet) ||
        intel::CodeNameContains(*this, kWordRocket)) {
        RunOcMailboxSequence([&] {
            // The maximum goes first, so it is already sent if the feature-bit step stops on a
            // failed read.
            intel::WriteMailboxMaxRatio(*this, oneCoreRatio);
            if (intel::CodeNameContains(*this, kWordComet) ||
                intel::CodeNameContains(*this, kWordRocket)) {
                intel::SetMailboxMultiplierFeatureBits(*this);
            }
        });
    }
}

float SkyLakeCPU::GetCPUsetMutilper() {
    // Asks the mailbox rather than MSR 0x199, and gives 0.0 when the sequence is skipped.
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 SkyLakeCPU::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SkyLakeCPU::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds) {
    // Everything is rounded up: a raw limit of 1001 eighths, 125.125 W, is reported as 126 W.
    intel::SkyLakeGetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    // A window of 56 s is stored as exponent 15 and fraction 3, since 2^15 * 1.75 / 1024 = 56; 0
    // or less keeps the current window. With the lock bit set nothing is written.
    intel::SkyLakeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU::GetCurrentLimit(u32* amps) {
    intel::SkyLakeGetCurrentLimit(*this, amps);
}

void SkyLakeCPU::SetCurrentLimit(u32 amps) {
    // Stops at the lock bit in bit 31; otherwise only bits 12:0 change.
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
