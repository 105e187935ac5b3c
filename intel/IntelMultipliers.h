// Multiplier bodies shared by several Intel models, and the steps that every
// Intel multiplier setter is made of.
// Each body serves the classes named beside it; their overrides delegate here.
#pragma once

#include "cpu/CPU.h"

namespace intel {

// The target-ratio field of the performance-control register and the
// mailbox's maximum ratio hold one byte: a requested ratio is usable when it
// truncates (toward zero) to 0..255. Any other ratio, NaN and the infinities
// among them, makes a multiplier setter touch nothing.
bool MultiplierFits(float ratio);
// The usable ratio truncated toward zero (0..255).
u32 TruncatedMultiplier(float ratio);

// The performance-control write: MSR 0x199 read into the scratch pair, bits
// 15:8 := the truncated ratio, written back with every other bit as read.
void WritePerfCtlRatio(CPU& cpu, float ratio);

// The truncated ratio written to the physical register at 0xFED15990.
void WritePhysicalMultiplier(CPU& cpu, float ratio);

// The mailbox maximum ratio (command 0x1D). Call inside a mailbox sequence.
void WriteMailboxMaxRatio(CPU& cpu, u32 maxRatio);

// The feature bits of the multiplier setting: the switches word read with
// command 0x18, bits 2 and 4 set, written back with command 0x19. A read
// answered with a non-zero status carries no word to build on: nothing is
// written then. Call inside a mailbox sequence.
void SetMailboxMultiplierFeatureBits(CPU& cpu);

// Byte 0 of MSR 0x1AD (read into the scratch pair): the one-core turbo ratio.
u32 ReadOneCoreTurboRatio(CPU& cpu);

// SandyBridgeCPU, IvyBridgeCPU, HaswellCPU.
void SandyBridgeSetCPUMutilper(CPU& cpu, float ratio, u8 altPath, u8 maxRatio);

// AlderLakeCPU, ArrowLakeCPU.
void AlderLakeSetCPUMutilper(CPU& cpu, float ratio, u8 altPath, u8 maxRatio);

// SandyBridgeCPU, SandyBridgeCPU_EP, IvyBridgeCPU.
float SandyBridgeGetCPUsetMutilper(CPU& cpu);

// HaswellCPU, HaswellCPU_EP, SkyLakeCPU, SkyLakeCPU_X, AlderLakeCPU, ArrowLakeCPU.
float HaswellGetCPUsetMutilper(CPU& cpu);

} // namespace intel
