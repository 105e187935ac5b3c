// AmdRegisters: the AMD P-state control register and the P-state command
// that writes it. The base class's P-state request issues command 0; the AMD
// models issue the same command for the P-states they switch between.
#pragma once

#include "cpu/CPU.h"

namespace amd {

// P-state control: a write with low half n and high half 0 requests P-state n.
constexpr u32 MSR_PSTATE_CONTROL = 0xC0010062;

// P-state command n: MSR 0xC0010062 with low half n and high half 0.
void WritePStateCommand(CPU& cpu, u32 pstate);

} // namespace amd
