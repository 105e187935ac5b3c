// CPU: the overclocking-mailbox operations. Neutral bodies until the mailbox
// protocol is built.
#include "cpu/CPU.h"

float CPU::GetRingsetMutilper() {
    return 0.0f;
}

void CPU::GetMailBoxData(u32, u32, u32*, u8) {}

void CPU::GetMailBoxOffsetData(u32, u32*) {}

void CPU::SetMailBoxData(u32, u32, u32, u8) {}

void CPU::SetMailBoxOffsetData(u32, u32) {}

float CPU::GetCPUPerCoreRatio() {
    return 0.0f;
}
