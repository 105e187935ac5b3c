// TVB clip bodies shared by the hybrid Intel models: the clip switch is bit 2
// of the mailbox switch word (read with command 0x18, written with 0x19).
#pragma once

#include "cpu/CPU.h"

namespace intel {

// AlderLakeCPU, ArrowLakeCPU: *on := 1 when the switch is set, else 0; 0 when
// the mailbox could not be locked.
void AlderLakeGetTVBFreqClip(CPU& cpu, u32* on);

// AlderLakeCPU, ArrowLakeCPU: sets the switch for `on` of 1 or more, clears it
// for 0 or less; the other bits of the word stay as read.
void AlderLakeSetTVBFreqClip(CPU& cpu, int on);

} // namespace intel
