// SimMachine: a simulated machine behind a HwAccessTable. The table's entries
// are backed by a register file (MSRs, PCI configuration registers, CMOS bytes
// behind index port 0x72, physical memory), every access is recorded in order
// with its arguments and the values it returned, and three devices answer
// scripted replies: the overclocking mailbox (MSR 0x150), the SMN index/data
// pair (PCI 0xB8/0xBC of device 0, function 0 on bus 0 and bus 0x40) and the
// firmware mailbox (physical 0xFEDC5DA0/0xFEDC5DA4).
//
// The table's functions are plain functions, so one SimMachine is current at
// a time: the most recently constructed one that still exists.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "HwAccessTable.h"

namespace sim {

enum class Op {
    ReadIndexedByte,
    ReadMsr,
    WriteMsr,
    ReadPhysicalMemory,
    WritePhysicalValue,
    ReadPhysicalDword,
    WritePhysicalDword,
    ReadPciConfig,
    WritePciConfig,
    ReleaseHardware,
};

// One access as the host saw it. For reads, the value fields hold what the
// table handed back (or, when the entry is unanswered, what the caller's
// destination held, which the table left alone).
struct Access {
    Op op = Op::ReadMsr;
    uint32_t address = 0; // MSR number, physical address, PCI offset or CMOS index
    uint32_t low = 0;     // MSR low half, 32-bit value, or CMOS byte
    uint32_t high = 0;    // MSR high half
    uint64_t value64 = 0; // WritePhysicalValue's value
    uint32_t size = 0;    // ReadPhysicalMemory's size; CMOS index port for ReadIndexedByte
    uint8_t bus = 0, device = 0, function = 0;
    uint32_t accessCode = 0;

    bool operator==(const Access& other) const;
    std::string ToString() const;
};

// Builders for expected sequences.
Access MsrRead(uint32_t msr, uint32_t low, uint32_t high);
Access MsrWrite(uint32_t msr, uint32_t low, uint32_t high);
Access PciRead(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset, uint32_t value);
Access PciWrite(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset, uint32_t value);
Access CmosRead(uint8_t index, uint8_t value, uint32_t port = 0x72);
Access PhysRead(uint32_t address, uint32_t value, uint32_t size = 4);
Access PhysReadDword(uint32_t address, uint32_t value);
Access PhysWriteDword(uint32_t address, uint32_t value);
Access PhysWriteValue(uint32_t address, uint64_t value);
Access Release();
// One sequence of the parts, in order.
std::vector<Access> Concat(std::initializer_list<std::vector<Access>> parts);

std::ostream& operator<<(std::ostream& os, const Access& access);

constexpr uint32_t kOcMailboxMsr = 0x150;
constexpr uint32_t kFirmwareMailboxData = 0xFEDC5DA0;
constexpr uint32_t kFirmwareMailboxInterface = 0xFEDC5DA4;

class SimMachine {
public:
    SimMachine();
    ~SimMachine();
    SimMachine(const SimMachine&) = delete;
    SimMachine& operator=(const SimMachine&) = delete;

    // The table to hand to CPUInitialization. Entries 0 to 4, 6 and 10 are
    // null: the library must never call them.
    const HwAccessTable* Table() const { return &m_table; }

    // --- Register file ---
    void SetMsr(uint32_t msr, uint64_t value);
    void SetMsr(uint32_t msr, uint32_t low, uint32_t high);
    uint64_t Msr(uint32_t msr) const;
    bool HasMsr(uint32_t msr) const;
    void SetPci(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset, uint32_t value);
    uint32_t Pci(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset) const;
    void SetCmos(uint8_t index, uint8_t value); // behind index port 0x72
    uint8_t Cmos(uint8_t index) const;
    void SetPhysDword(uint32_t address, uint32_t value);
    uint32_t PhysDword(uint32_t address) const;
    void SetPhysByte(uint32_t address, uint8_t value);
    uint8_t PhysByte(uint32_t address) const;

    // --- SMN registers behind the index/data pair (bus 0 or 0x40) ---
    void SetSmn(uint8_t bus, uint32_t address, uint32_t value);
    uint32_t Smn(uint8_t bus, uint32_t address) const;

    // --- Overclocking mailbox ---
    // A WriteMsr(0x150) whose high half has bit 31 set is a request for
    // (command = bits 7:0, parameter = bits 15:8); the next ReadMsr(0x150)
    // returns the data (low half) and status (bits 7:0 of the high half)
    // scripted for that pair, or data 0 and status 0 when none is scripted.
    void SetMailboxReply(uint32_t command, uint32_t parameter, uint32_t data, uint32_t status = 0);
    // Every mailbox request seen, in order: (command word, data word).
    const std::vector<std::pair<uint32_t, uint32_t>>& MailboxRequests() const {
        return m_mailboxRequests;
    }

    // --- Firmware mailbox ---
    // A write of `command` to the interface register makes the interface read
    // back `interfaceWord` (status in bits 7:0) and the data register read
    // `data`. Unscripted commands read back status 0 and leave the data
    // register as it is.
    void SetFirmwareReply(uint32_t command, uint32_t interfaceWord, uint32_t data);

    // --- Behaviour ---
    // An unanswered entry records the access but writes none of the
    // caller's outputs.
    void SetUnanswered(Op op, bool unanswered = true);
    // Called after every access, from inside the table function (for example
    // to call back into an export).
    void SetHook(std::function<void(const Access&)> hook) { m_hook = std::move(hook); }

    // --- Record ---
    const std::vector<Access>& Accesses() const { return m_accesses; }
    std::vector<Access> AccessesOf(Op op) const;
    void ClearAccesses() { m_accesses.clear(); }
    int ReleaseCount() const { return m_releaseCount; }
    std::string Dump() const;

private:
    struct MailboxReply {
        uint32_t data = 0;
        uint32_t status = 0;
    };
    struct FirmwareReply {
        uint32_t interfaceWord = 0;
        uint32_t data = 0;
    };
    using PciKey = std::tuple<uint8_t, uint8_t, uint8_t, uint32_t>;

    static SimMachine* Current();
    bool Unanswered(Op op) const;
    void Record(const Access& access);

    static void QUENMAR_CALL ReadIndexedByteEntry(uint8_t* value, uint32_t indexPort,
                                                  uint8_t index);
    static void QUENMAR_CALL ReadMsrEntry(uint32_t msr, uint32_t* low, uint32_t* high);
    static void QUENMAR_CALL WriteMsrEntry(uint32_t msr, uint32_t low, uint32_t high);
    static void QUENMAR_CALL ReadPhysicalMemoryEntry(uint32_t address, void* buffer, uint32_t size);
    static void QUENMAR_CALL WritePhysicalValueEntry(uint32_t address, int64_t value);
    static void QUENMAR_CALL ReadPhysicalDwordEntry(uint32_t address, uint32_t* value);
    static void QUENMAR_CALL WritePhysicalDwordEntry(uint32_t address, uint32_t value);
    static void QUENMAR_CALL ReadPciConfigEntry(uint8_t bus, uint8_t device, uint8_t function,
                                                uint32_t offset, uint32_t* value,
                                                uint32_t accessCode);
    static void QUENMAR_CALL WritePciConfigEntry(uint8_t bus, uint8_t device, uint8_t function,
                                                 uint32_t offset, uint32_t value,
                                                 uint32_t accessCode);
    static void QUENMAR_CALL ReleaseHardwareEntry();

    HwAccessTable m_table{};
    SimMachine* m_previous = nullptr;
    std::map<uint32_t, uint64_t> m_msrs;
    std::map<PciKey, uint32_t> m_pci;
    std::map<uint8_t, uint8_t> m_cmos;
    std::map<uint32_t, uint8_t> m_phys;
    std::map<std::pair<uint8_t, uint32_t>, uint32_t> m_smn;
    std::map<uint8_t, uint32_t> m_smnIndex;
    std::map<std::pair<uint32_t, uint32_t>, MailboxReply> m_mailboxScript;
    MailboxReply m_pendingMailbox;
    std::vector<std::pair<uint32_t, uint32_t>> m_mailboxRequests;
    std::map<uint32_t, FirmwareReply> m_firmwareScript;
    std::map<Op, bool> m_unanswered;
    std::function<void(const Access&)> m_hook;
    std::vector<Access> m_accesses;
    int m_releaseCount = 0;
};

} // namespace sim
