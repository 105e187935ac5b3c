// FreeTable: a HwAccessTable whose entries cost next to nothing and record
// nothing. Every MSR reads as one fixed value, PCI configuration register 0
// of bus 0 device 0 and device 0x1F as the profile's host bridge and LPC
// bridge, everything else as 0. For measuring the library's own cost and for
// counting its heap allocations, where a recording table would get in the
// way.
#pragma once

#include <cstdint>

#include "HwAccessTable.h"

namespace sim {

struct FreeProfile {
    uint32_t hostBridge; // vendor id in bits 15:0, device id in 31:16
    uint32_t lpcBridge;
    uint32_t msrLow;
    uint32_t msrHigh;
};

// An Intel desktop board and an AMD one. The MSR value gives a readout of
// 0x37 in bits 22:16 and no logical processors in MSR 0x35's bits 15:0, so
// that no hybrid walk runs.
constexpr FreeProfile kFreeIntel{0x20208086, 0xA2A18086, 0x88370000, 0};
constexpr FreeProfile kFreeAmd{0x14801022, 0x790E1022, 0x00370000, 0};

// The one table; its entries answer as `profile` says from then on.
const HwAccessTable* FreeTable(const FreeProfile& profile);

// The number of calls the table's entries have served (one counter, not a
// record).
uint64_t FreeTableCalls();

} // namespace sim
