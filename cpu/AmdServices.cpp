// CPU: the AMD register services (SMN, P-state command, family test) and the
// firmware mailbox. Neutral bodies until the register sequences are built.
#include "cpu/CPU.h"

void CPU::ChangPSate() {}

u32 CPU::ReadSMU(u32, u32) {
    return 0;
}

void CPU::WriteSMU(u32, u32, u32) {}

bool CPU::bAM3Plus() {
    return false;
}

double CPU::HexTextToDouble(std::wstring) {
    return 0.0;
}

void CPU::ReadFirmwareMailbox(u32, u32*, u32*) {}

void CPU::WriteFirmwareMailbox(u32, u32, u32*) {}
