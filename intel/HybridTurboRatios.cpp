// Turbo-ratio tables of the hybrid models (P-core and atom-core tables).
#include "intel/HybridTurboRatios.h"

#include "cpu/ReadMsrPair.h"
#include "intel/IntelTurboRatios.h"

namespace intel {

// Reads and changes the separate turbo tables of the two core types, going through the object's
// scratch pair. The P-core read depends on m_performanceCoresByDeviceId, so that field must be set
// beforehand.
u32 AlderLakeGetCPUTurboRatio(CPU& cpu, u8 ratios[32]) {
    return FlatOrGroupedTurboRatio(cpu, cpu.m_performanceCoresByDeviceId, ratios);
}

void AlderLakeGetAtomTurboRatio(CPU& cpu, u8 ratios[32]) {
    ReadGroupedTurboTable(cpu, MSR_ATOM_TURBO_RATIO_LIMIT, MSR_ATOM_TURBO_RATIO_CORES, ratios);
}

// Sizes go in before ratios, so a byte's meaning follows from the groups: with kAtomGroupsOfFour,
// index 1 sets the ratio for up to 8 active atom cores.
void WriteAtomTurboRatio(CPU& cpu, AtomGroupWords groups, int index, u8 ratio) {
    cpu.m_msrLow = groups.low;
    cpu.m_msrHigh = groups.high;
    cpu.m_hwTable->WriteMsr(MSR_ATOM_TURBO_RATIO_CORES, cpu.m_msrLow, cpu.m_msrHigh);
    ReadMsrPair(cpu.m_hwTable, MSR_ATOM_TURBO_RATIO_LIMIT, &cpu.m_msrLow, &cpu.m_msrHigh);
    // A negative index turns into a huge unsigned value here and so matches no byte.
    cpu.ReplaceScratchRatioByte(static_cast<u32>(index), ratio);
    cpu.m_hwTable->WriteMsr(MSR_ATOM_TURBO_RATIO_LIMIT, cpu.m_msrLow, cpu.m_msrHigh);
}

} // namespace intel
