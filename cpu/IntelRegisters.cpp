// CPU: the common Intel register operations (core and thread count,
// multipliers, turbo-ratio bytes, ring ratio, temperatures, EIST and turbo).
// Neutral bodies until the register sequences are built.
#include "cpu/CPU.h"

bool CPU::IsTurboDisabled() {
    return false;
}

u32 CPU::GetCPUTurboRatio(u8*) {
    return 0;
}

void CPU::GetCPUMaxMinRatio(float*, float*) {}

void CPU::SetCPUTurboRatio(int, u8) {}

float CPU::GetCPUMutilper() {
    return 0.0f;
}

float CPU::GetRingMutilper() {
    return 0.0f;
}

void CPU::GetCoreAndThreadCount(u32*, u32*) {}

u32 CPU::GetCPUCoreTemp() {
    return 0;
}

u32 CPU::GetCPUCoreTempTjmax() {
    return 0;
}

void CPU::SetRingMutilper(float) {}

void CPU::SetCPUEIST(u8) {}

void CPU::SetCPUTurboBoost(u8) {}
