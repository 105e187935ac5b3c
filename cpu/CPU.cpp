// CPU: construction, destruction, the bit-mask operation and the neutral
// bodies of the operations that a model provides when it has them.
#include "cpu/CPU.h"

CPU::CPU() {
    m_brandName.clear();
    m_cacheDeviceId.clear();
    m_l3CacheText.clear();
    for (u8& entry : m_performanceCoreMap) {
        entry = 0;
    }
    // Tried once here. The outcome stays in m_ocMailboxMutex and m_ocMailboxMutexRefused, which
    // LockOcMailbox consults before each mailbox sequence.
    OpenOcMailboxMutex();
}

CPU::~CPU() {
    // The constructor leaves m_hwTable null, so a model destroyed before a table is attached has
    // nothing to release; a table may also leave this entry null.
    if (m_hwTable != nullptr && m_hwTable->ReleaseHardware != nullptr) {
        m_hwTable->ReleaseHardware();
    }
    if (m_ocMailboxMutex != nullptr) {
        platform::GetOs().CloseHandle(m_ocMailboxMutex);
        m_ocMailboxMutex = nullptr;
    }
}

// Sets bits lo to hi, both included, and takes the two bit numbers in either order. (19, 8, false)
// gives 0x000FFF00 and (11, 0, true) gives 0xFFFFF000. A bit number of 32 or more gives 0 even
// when invert is set.
u32 CPU::BuildBitMask(int hiBit, int loBit, bool invert) {
    if (hiBit >= 32 || loBit >= 32) {
        return 0;
    }
    // No caller passes a negative bit number; clamp to bit 0 so that the
    // shifts below stay defined.
    int lo = loBit < hiBit ? loBit : hiBit;
    int hi = loBit < hiBit ? hiBit : loBit;
    if (lo < 0) {
        lo = 0;
    }
    if (hi < 0) {
        hi = 0;
    }
    // Bit 31 has its own case because shifting a 32-bit value by 32 is undefined.
    const u32 upTo = hi == 31 ? 0xFFFFFFFFu : ((1u << (hi + 1)) - 1u);
    const u32 mask = upTo & ~((1u << lo) - 1u);
    return invert ? ~mask : mask;
}

std::wstring CPU::GetCPUInfo(int) {
    return std::wstring();
}

void CPU::GetAtomTurboRatio(u8*) {}

void CPU::SetCPUAtomTurboRatio(int, u8) {}

void CPU::GetHybridCoreInfo(u32* performanceCoresByDeviceId, u32* atomCoresByDeviceId,
                            u32* performanceCores, u32* performanceThreads, u32* atomCores,
                            u32* atomThreads) {
    *performanceCoresByDeviceId = 0;
    *atomCoresByDeviceId = 0;
    *performanceCores = 0;
    *performanceThreads = 0;
    *atomCores = 0;
    *atomThreads = 2;
}

void CPU::SetPB0Ratio(float) {}

void CPU::SetPB1Ratio(float) {}

void CPU::SetPB2Ratio(float) {}

float CPU::GetCPUsetMutilper() {
    return 0.0f;
}

double CPU::GetCoreClock() {
    return 0.0;
}

void CPU::SetCoreClock(double) {}

float CPU::GetAPUFrequency() {
    return 0.0f;
}

u32 CPU::GetCoreNum() {
    return 0;
}

u32 CPU::GetTDP() {
    return 0;
}

// Writes nothing, so the caller's variables keep the values they had before the call.
void CPU::GetPowerLimit(u32*, u32*, u32*) {}

void CPU::SetPowerLimit(int, int, int) {}

void CPU::GetCurrentLimit(u32*) {}

void CPU::SetCurrentLimit(u32) {}

void CPU::GetTVBFreqClip(u32*) {}

void CPU::SetTVBFreqClip(int) {}

bool CPU::bX3DCPU() {
    return false;
}
