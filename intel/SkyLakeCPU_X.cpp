// SkyLakeCPU_X: construction and the operations it performs its own way.
#include "intel/SkyLakeCPU_X.h"

#include "cpu/ReadMsrPair.h"
#include "intel/IntelCodeNames.h"
#include "intel/IntelInfoText.h"
#include "intel/IntelMultipliers.h"
#include "intel/IntelPowerLimits.h"
#include "intel/IntelTurboRatios.h"
#include "platform/Os.h"

// Runs the Skylake-X, Cascade Lake-X and Kaby Lake-X processors through one class. The code name
// comes from the CPUID signature with its stepping, and it decides whether the multiplier setter
// also sends a maximum ratio to the mailbox. Register reads go through the scratch pair
// m_msrLow/m_msrHigh, which the next read replaces. TDP, current limits and the power-limit write
// use shared bodies.
SkyLakeCPU_X::SkyLakeCPU_X(const HwAccessTable* hwTable) {
    m_hwTable = hwTable;
    m_brandName = GetCPUInfo(CPUInfoItem::BrandString);
    CPU::GetCoreAndThreadCount(&m_coreCount, &m_threadCount);
}

namespace {

const intel::IntelInfoTexts kTexts = {
    .socket = L"LGA2066",
    .processNode = L"14 nm",
    .instructionSets =
        L"MMX, SSE(1,2,3,3S,4.1,4.2), EM64T, VT-x, AES, AVX, AVX2, AVX512F, FMA3, TSX",
    .l1DataCache = intel::kCache32K,
    .l1InstructionCache = intel::kCache32K,
    .l2Cache = L"%d x 1024 KBytes",
    .l3 = intel::L3Form::Copy,
};

} // namespace

std::wstring SkyLakeCPU_X::GetCPUInfo(int item) {
    if (item == CPUInfoItem::CodeName) {
        // Told apart by the stepping as well as the signature.
        const u32 eax = platform::GetOs().Cpuid(1, 0).eax & 0xFFFFFu;
        // The low four bits are the stepping: 4 is Skylake-X and 7 is Cascade Lake-X on the same
        // model, and anything else is named Kaby Lake-X.
        if (eax == 0x50654) {
            return intel::codename::kSkyLakeX;
        }
        return eax == 0x50657 ? intel::codename::kCascadeLakeX : intel::codename::kKabyLakeX;
    }
    return intel::IntelInfoItem(*this, item, kTexts);
}

u32 SkyLakeCPU_X::GetCPUTurboRatio(u8 ratios[32]) {
    // Grouped whatever the core count.
    intel::ReadGroupedTurboTable(*this, MSR_TURBO_RATIO_LIMIT, intel::MSR_TURBO_RATIO_LIMIT1,
                                 ratios);
    // The table is complete by now, so a mailbox reply landing in m_msrLow cannot disturb it.
    return intel::BoardOrMailboxMaxRatio(*this);
}

void SkyLakeCPU_X::SetCPUMutilper(float ratio, u8, u8) {
    if (!intel::MultiplierFits(ratio)) {
        return;
    }
    // Read into a local before the control write reuses the scratch pair.
    const u32 oneCoreRatio = intel::ReadOneCoreTurboRatio(*this);
    intel::WritePerfCtlRatio(*this, ratio);
    // Skylake-X and Cascade Lake take the one-core turbo ratio as their
    // maximum.
    using namespace intel::codename;
    if (intel::CodeNameContains(*this, kWordSkyLakeX) ||
        intel::CodeNameContains(*this, kWordCascadeLake)) {
        // Sends the maximum only; the feature bits in the switches word are not touched.
        RunOcMailboxSequence([&] { intel::WriteMailboxMaxRatio(*this, oneCoreRatio); });
    }
}

float SkyLakeCPU_X::GetCPUsetMutilper() {
    return intel::HaswellGetCPUsetMutilper(*this);
}

u32 SkyLakeCPU_X::GetTDP() {
    return intel::SandyBridgeGetTDP(*this);
}

void SkyLakeCPU_X::GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32*) {
    // PL1 and PL2 only; the window output is not written.
    ReadMsrPair(m_hwTable, intel::MSR_PKG_POWER_LIMIT, &m_msrLow, &m_msrHigh);
    // Masking in place strips the window and lock bits from the scratch pair, so afterwards it is
    // no longer an image of the register fit to write back.
    m_msrLow &= BuildBitMask(14, 0, false);
    m_msrHigh &= BuildBitMask(14, 0, false);
    *pl1Watts = intel::CeilEighths(m_msrLow);
    *pl2Watts = intel::CeilEighths(m_msrHigh);
}

void SkyLakeCPU_X::SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    // The window argument is ignored, and a set lock bit leaves both limits as they were.
    intel::SandyBridgeSetPowerLimit(*this, pl2Watts, pl1Watts, pl1WindowSeconds);
}

void SkyLakeCPU_X::GetCurrentLimit(u32* amps) {
    intel::SkyLakeGetCurrentLimit(*this, amps);
}

void SkyLakeCPU_X::SetCurrentLimit(u32 amps) {
    intel::SandyBridgeSetCurrentLimit(*this, amps);
}
