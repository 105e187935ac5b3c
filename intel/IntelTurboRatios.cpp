// Turbo-ratio steps shared by several Intel models.
#include "intel/IntelTurboRatios.h"

#include "cpu/ReadFirmwareByte.h"
#include "cpu/ReadMsrPair.h"
#include "intel/TurboGroupExpansion.h"

namespace intel {

namespace {

// Fills a 32-entry table of turbo ratios from registers, flat or by core groups, and picks a
// maximum ratio from the board byte, the mailbox or the table. Register ratios pass through the
// scratch pair on their way to the table. A mailbox read leaves its reply in m_msrLow too, so it
// replaces the low ratios kept there, but not the table.
constexpr u8 CMOS_MAX_RATIO = 0xC6;
// Erased firmware storage: no ratio set by the board.
constexpr u8 BOARD_NO_MAX_RATIO = 0xFF;

constexpr u32 OC_CMD_READ_MAX_TURBO_RATIO = 0x02;

constexpr int FLAT_TABLE_CORES = 8;
constexpr int TABLE_ENTRIES = 32;

} // namespace

u8 ReadBoardMaxRatio(CPU& cpu) {
    return ReadFirmwareByte(cpu.m_hwTable, CMOS_MAX_RATIO);
}

u32 ReadMailboxMaxRatio(CPU& cpu) {
    const bool ran = cpu.RunOcMailboxSequence([&] {
        cpu.OcMailboxRead(OC_CMD_READ_MAX_TURBO_RATIO, 0);
        // Masked inside the sequence, so a skipped one leaves m_msrLow as it was.
        cpu.m_msrLow &= cpu.BuildBitMask(7, 0, false);
    });
    // A skipped sequence read nothing: no maximum to report.
    return ran ? cpu.m_msrLow : 0;
}

u32 BoardOrMailboxMaxRatio(CPU& cpu) {
    const u8 board = ReadBoardMaxRatio(cpu);
    if (board != 0 && board != BOARD_NO_MAX_RATIO) {
        return board;
    }
    return ReadMailboxMaxRatio(cpu);
}

void ReadGroupedTurboTable(CPU& cpu, u32 ratioMsr, u32 countMsr, u8 ratios[32]) {
    ReadMsrPair(cpu.m_hwTable, ratioMsr, &cpu.m_msrLow, &cpu.m_msrHigh);
    u32 countLow = 0;
    u32 countHigh = 0;
    ReadMsrPair(cpu.m_hwTable, countMsr, &countLow, &countHigh);
    const RegisterBytes groupRatios = SplitRegisterBytes(cpu.m_msrLow, cpu.m_msrHigh);
    const RegisterBytes groupCounts = SplitRegisterBytes(countLow, countHigh);
    ExpandTurboGroups(groupRatios.byte, groupCounts.byte, ratios);
}

u32 FlatOrGroupedTurboRatio(CPU& cpu, u32 coreCount, u8 ratios[32]) {
    // Signed comparison: a count of 0xFFFFFFFF is -1 here and takes the flat path.
    if (static_cast<int32_t>(coreCount) <= FLAT_TABLE_CORES) {
        ReadMsrPair(cpu.m_hwTable, MSR_TURBO_RATIO_LIMIT, &cpu.m_msrLow, &cpu.m_msrHigh);
        const RegisterBytes bytes = SplitRegisterBytes(cpu.m_msrLow, cpu.m_msrHigh);
        for (int i = 0; i < TABLE_ENTRIES; ++i) {
            // Entries 0 to 7 take their own byte; entries 8 to 31 repeat byte 7.
            ratios[i] = bytes.byte[i < FLAT_TABLE_CORES ? i : FLAT_TABLE_CORES - 1];
        }
    } else {
        ReadGroupedTurboTable(cpu, MSR_TURBO_RATIO_LIMIT, MSR_TURBO_RATIO_LIMIT1, ratios);
    }
    const u8 board = ReadBoardMaxRatio(cpu);
    // The board byte affects only the returned maximum; the table keeps the register ratios.
    return board != 0 ? board : ratios[0];
}

} // namespace intel
