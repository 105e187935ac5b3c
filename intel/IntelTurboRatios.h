// Turbo-ratio steps shared by several Intel models: the board's maximum
// ratio byte, the mailbox's maximum ratio, a grouped register pair read into
// the table, and the flat-or-grouped table of the client models.
#pragma once

#include "cpu/CPU.h"

namespace intel {

// The turbo-ratio registers beside MSR_TURBO_RATIO_LIMIT.
constexpr u32 MSR_TURBO_RATIO_LIMIT1 = 0x1AE;
constexpr u32 MSR_TURBO_RATIO_LIMIT2 = 0x1AF;
constexpr u32 MSR_ATOM_TURBO_RATIO_LIMIT = 0x650;
constexpr u32 MSR_ATOM_TURBO_RATIO_CORES = 0x651;

// Board byte 0xC6, read into a byte set to 0 first (0 when the host leaves it
// unanswered).
u8 ReadBoardMaxRatio(CPU& cpu);

// The mailbox's maximum turbo ratio: under the mailbox lock, a read of
// command 0x02, whose data bits 7:0 are left in m_msrLow and returned. When
// the sequence is skipped, 0.
u32 ReadMailboxMaxRatio(CPU& cpu);

// HaswellCPU_EP, SkyLakeCPU_X: board byte 0xC6 unless it is 0 or 0xFF (no
// maximum from the board), else the mailbox's maximum.
u32 BoardOrMailboxMaxRatio(CPU& cpu);

// The eight group ratios of `ratioMsr` (read into the scratch pair) and the
// eight group counts of `countMsr` (read into locals, so that the pair keeps
// the ratios) expanded into the table.
void ReadGroupedTurboTable(CPU& cpu, u32 ratioMsr, u32 countMsr, u8 ratios[32]);

// SkyLakeCPU, AlderLakeCPU, ArrowLakeCPU: MSR 0x1AD into the pair; up to
// eight cores (`coreCount` compared as a signed number) the flat table (its
// eight bytes, then byte 7 to the end), otherwise the groups of MSR 0x1AE.
// Returns board byte 0xC6 when it is not 0, else entry 0 of the table.
u32 FlatOrGroupedTurboRatio(CPU& cpu, u32 coreCount, u8 ratios[32]);

} // namespace intel
