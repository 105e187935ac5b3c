// ReadMsrPair: reads one model-specific register through the host's table
// into two 32-bit destinations (low half, high half).
#pragma once

#include <cstdint>

#include "HwAccessTable.h"

// Both halves start from 0, so a read that the host leaves unanswered gives
// 0. Takes no lock and touches nothing but the two destinations. Model bodies
// pass CPU::m_hwTable and the scratch pair CPU::m_msrLow / CPU::m_msrHigh.
inline void ReadMsrPair(const HwAccessTable* table, uint32_t msr, uint32_t* low, uint32_t* high) {
    uint32_t readLow = 0;
    uint32_t readHigh = 0;
    table->ReadMsr(msr, &readLow, &readHigh);
    *low = readLow;
    *high = readHigh;
}
