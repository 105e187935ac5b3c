// The refresh-part query of the hybrid models: the board firmware answers
// through the firmware mailbox whether the processor is a refresh part.
#pragma once

#include "cpu/CPU.h"

namespace intel {

// Firmware-mailbox command of the refresh query.
constexpr u32 REFRESH_QUERY_COMMAND = 0x80000301;

// 1 when the firmware answers status 0 and data exactly 1, else 0. Serves
// the AlderLakeCPU and ArrowLakeCPU constructors, which run the base class's
// firmware-mailbox read steps themselves.
u8 QueryRefreshPart(CPU& cpu);

} // namespace intel
