// Family 15h P-state readings shared by FM2APU and AM4APU.
#include "amd/Fam15hPStateReading.h"

#include "amd/Fam15hPState.h"
#include "cpu/ReadMsrPair.h"

namespace amd {

// Derives the multiplier limits and the current multiplier from the COFVID status register, read
// into locals.
void FM2GetCPUMaxMinRatio(CPU& cpu, float* max, float* min) {
    u32 low = 0;
    u32 high = 0;
    ReadMsrPair(cpu.m_hwTable, MSR_COFVID_STATUS, &low, &high);
    const u32 maxFrequency = CofvidMaxFrequencyField(high);
    const u32 code = Fam15hRatioCode(ReadFam15hMaxRatioByte(cpu));
    *max = maxFrequency != 0 ? static_cast<float>(code) : 63.0f;
    *min = 8.0f;
}

float FM2GetCPUMutilper(CPU& cpu) {
    // Must come before the status read, which would otherwise give the multiplier from before the
    // command.
    WritePStateCommand(cpu, 0);
    u32 low = 0;
    u32 high = 0;
    ReadMsrPair(cpu.m_hwTable, MSR_COFVID_STATUS, &low, &high);
    return Fam15hFidDidRatio(low);
}

} // namespace amd
