// CPU: the AMD register services (SMN, P-state command, family test), the
// firmware mailbox and the hexadecimal text conversion.
//
// Every value read from the host starts at 0, so a read that the host leaves
// unanswered gives 0.
#include <cmath>

#include "cpu/AmdRegisters.h"
#include "cpu/CPU.h"

namespace {

constexpr u8 SMN_BUS = 0x00;
constexpr u8 SMN_BUS_SECOND_DIE = 0x40;

// Family 15h: the extended family field of CPUID leaf 1 EAX holds 6.
constexpr u32 CPUID_EXTENDED_FAMILY_MASK = 0x00F00000;
constexpr u32 CPUID_EXTENDED_FAMILY_15H = 0x00600000;

u32 ReadPhysicalWord(const HwAccessTable* table, u32 address) {
    u32 value = 0;
    table->ReadPhysicalMemory(address, &value, sizeof value);
    return value;
}

} // namespace

void amd::WritePStateCommand(CPU& cpu, u32 pstate) {
    cpu.m_hwTable->WriteMsr(MSR_PSTATE_CONTROL, pstate, 0);
}

void CPU::ChangPSate() {
    // The request for P-state 0.
    amd::WritePStateCommand(*this, 0);
}

u32 CPU::ReadSMU(u32 address, u32 die) {
    const u8 bus = die != 0 ? SMN_BUS_SECOND_DIE : SMN_BUS;
    m_hwTable->WritePciConfig(bus, 0, 0, SMN_INDEX_REG, address, PciAccessCode);
    u32 value = 0;
    m_hwTable->ReadPciConfig(bus, 0, 0, SMN_DATA_REG, &value, PciAccessCode);
    return value;
}

void CPU::WriteSMU(u32 address, u32 andMask, u32 orBits) {
    // The index is written once; the data register is read and written
    // behind it.
    m_hwTable->WritePciConfig(SMN_BUS, 0, 0, SMN_INDEX_REG, address, PciAccessCode);
    u32 value = 0;
    m_hwTable->ReadPciConfig(SMN_BUS, 0, 0, SMN_DATA_REG, &value, PciAccessCode);
    m_hwTable->WritePciConfig(SMN_BUS, 0, 0, SMN_DATA_REG, (value & andMask) | orBits,
                              PciAccessCode);
}

bool CPU::bAM3Plus() {
    const platform::CpuidRegs regs = platform::GetOs().Cpuid(1, 0);
    return (regs.eax & CPUID_EXTENDED_FAMILY_MASK) == CPUID_EXTENDED_FAMILY_15H;
}

double CPU::HexTextToDouble(std::wstring text) {
    // Upper case for the Latin letters only, the same whatever the host's
    // regional settings.
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    // Any character counts: above '@' as c - 0x37 (so 'A' is 10), else as
    // c - 0x30. The last character is the lowest digit.
    const size_t n = text.size();
    double sum = 0.0;
    for (size_t k = n; k-- > 0;) {
        const long long c = static_cast<long long>(text[k]);
        const long long digit = c > 0x40 ? c - 0x37 : c - 0x30;
        sum += static_cast<double>(digit) * std::pow(16.0, static_cast<double>(n - 1 - k));
    }
    return sum;
}

void CPU::ReadFirmwareMailbox(u32 command, u32* data, u32* status) {
    m_hwTable->WritePhysicalDword(FIRMWARE_MAILBOX_DATA, 0);
    m_hwTable->WritePhysicalDword(FIRMWARE_MAILBOX_INTERFACE, command);
    const u32 interfaceWord = ReadPhysicalWord(m_hwTable, FIRMWARE_MAILBOX_INTERFACE);
    const u32 replyStatus = interfaceWord & 0xFF;
    *status = replyStatus;
    if (replyStatus == 0) {
        *data = ReadPhysicalWord(m_hwTable, FIRMWARE_MAILBOX_DATA);
    } else {
        // A refused command hands back its whole interface word.
        *data = interfaceWord;
    }
}

void CPU::WriteFirmwareMailbox(u32 command, u32 data, u32* status) {
    m_hwTable->WritePhysicalDword(FIRMWARE_MAILBOX_DATA, data);
    m_hwTable->WritePhysicalDword(FIRMWARE_MAILBOX_INTERFACE, command);
    *status = ReadPhysicalWord(m_hwTable, FIRMWARE_MAILBOX_INTERFACE) & 0xFF;
}
