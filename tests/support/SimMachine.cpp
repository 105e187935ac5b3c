/*
 * Simulates the hardware behind a host access table. The table's entries are static functions that
 * receive no machine, so they find theirs through g_current, which the constructor sets and the
 * destructor puts back. An entry works on the machine's register maps or its scripted mailbox
 * replies, then passes an Access to Record, which logs it and calls the hook. The Set methods
 * prepare what reads will return, and the free builder functions make Access values that can be
 * compared with the log.
 */
#include "SimMachine.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

// The newest living machine, or null. It is one plain global for the whole process, not one per
// thread, and is used without a lock.
SimMachine* g_current = nullptr;

const char* OpName(Op op) {
    switch (op) {
    case Op::ReadIndexedByte:
        return "ReadIndexedByte";
    case Op::ReadMsr:
        return "ReadMsr";
    case Op::WriteMsr:
        return "WriteMsr";
    case Op::ReadPhysicalMemory:
        return "ReadPhysicalMemory";
    case Op::WritePhysicalValue:
        return "WritePhysicalValue";
    case Op::ReadPhysicalDword:
        return "ReadPhysicalDword";
    case Op::WritePhysicalDword:
        return "WritePhysicalDword";
    case Op::ReadPciConfig:
        return "ReadPciConfig";
    case Op::WritePciConfig:
        return "WritePciConfig";
    case Op::ReleaseHardware:
        return "ReleaseHardware";
    }
    return "?";
}

// Devices whose registers 0xB8 and 0xBC serve as an index and data pair for SMN. Buses 0 and 0x40
// each have their own index and their own SMN values.
bool IsSmnDevice(uint8_t bus, uint8_t device, uint8_t function) {
    return (bus == 0 || bus == 0x40) && device == 0 && function == 0;
}

} // namespace

// Also compares fields that the operation does not use. Expected and recorded accesses match
// because both come from the same builders, which leave such fields at their defaults.
bool Access::operator==(const Access& o) const {
    return op == o.op && address == o.address && low == o.low && high == o.high &&
           value64 == o.value64 && size == o.size && bus == o.bus && device == o.device &&
           function == o.function && accessCode == o.accessCode;
}

// Formats by operation, since the fields change meaning with it. MsrRead(0x1A2, 0x640000, 0)
// becomes "ReadMsr(0x1A2) low=0x00640000 high=0x00000000".
std::string Access::ToString() const {
    char text[160];
    switch (op) {
    case Op::ReadMsr:
    case Op::WriteMsr:
        std::snprintf(text, sizeof text, "%s(0x%X) low=0x%08X high=0x%08X", OpName(op), address,
                      low, high);
        break;
    case Op::ReadPciConfig:
    case Op::WritePciConfig:
        std::snprintf(text, sizeof text, "%s(%02X:%02X.%X +0x%X) value=0x%08X code=0x%X",
                      OpName(op), bus, device, function, address, low, accessCode);
        break;
    case Op::ReadIndexedByte:
        std::snprintf(text, sizeof text, "%s(port 0x%X, index 0x%X) value=0x%02X", OpName(op), size,
                      address, low);
        break;
    case Op::WritePhysicalValue:
        std::snprintf(text, sizeof text, "%s(0x%08X) value=0x%llX", OpName(op), address,
                      static_cast<unsigned long long>(value64));
        break;
    case Op::ReadPhysicalMemory:
        std::snprintf(text, sizeof text, "%s(0x%08X, %u bytes) value=0x%08X", OpName(op), address,
                      size, low);
        break;
    case Op::ReadPhysicalDword:
    case Op::WritePhysicalDword:
        std::snprintf(text, sizeof text, "%s(0x%08X) value=0x%08X", OpName(op), address, low);
        break;
    case Op::ReleaseHardware:
        std::snprintf(text, sizeof text, "%s()", OpName(op));
        break;
    }
    return text;
}

std::ostream& operator<<(std::ostream& os, const Access& access) {
    return os << access.ToString();
}

Access MsrRead(uint32_t msr, uint32_t low, uint32_t high) {
    Access a;
    a.op = Op::ReadMsr;
    a.address = msr;
    a.low = low;
    a.high = high;
    return a;
}

Access MsrWrite(uint32_t msr, uint32_t low, uint32_t high) {
    Access a = MsrRead(msr, low, high);
    a.op = Op::WriteMsr;
    return a;
}

Access PciRead(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset, uint32_t value) {
    Access a;
    a.op = Op::ReadPciConfig;
    a.bus = bus;
    a.device = device;
    a.function = function;
    a.address = offset;
    a.low = value;
    // An expected access carries the usual code, while the table entries record the code they were
    // really given, so a request with a different code compares unequal.
    a.accessCode = PciAccessCode;
    return a;
}

Access PciWrite(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset, uint32_t value) {
    Access a = PciRead(bus, device, function, offset, value);
    a.op = Op::WritePciConfig;
    return a;
}

Access CmosRead(uint8_t index, uint8_t value, uint32_t port) {
    Access a;
    a.op = Op::ReadIndexedByte;
    a.address = index;
    a.low = value;
    // The port travels in `size`, which this operation has no other use for; ToString prints it
    // from there.
    a.size = port;
    return a;
}

Access PhysRead(uint32_t address, uint32_t value, uint32_t size) {
    Access a;
    a.op = Op::ReadPhysicalMemory;
    a.address = address;
    a.low = value;
    a.size = size;
    return a;
}

Access PhysReadDword(uint32_t address, uint32_t value) {
    Access a;
    a.op = Op::ReadPhysicalDword;
    a.address = address;
    a.low = value;
    return a;
}

Access PhysWriteDword(uint32_t address, uint32_t value) {
    Access a = PhysReadDword(address, value);
    a.op = Op::WritePhysicalDword;
    return a;
}

Access PhysWriteValue(uint32_t address, uint64_t value) {
    Access a;
    a.op = Op::WritePhysicalValue;
    a.address = address;
    a.value64 = value;
    return a;
}

Access Release() {
    Access a;
    a.op = Op::ReleaseHardware;
    return a;
}

std::vector<Access> Concat(std::initializer_list<std::vector<Access>> parts) {
    std::vector<Access> all;
    for (const std::vector<Access>& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

SimMachine::SimMachine() {
    m_table.ReadIndexedByte = &ReadIndexedByteEntry;
    m_table.ReadMsr = &ReadMsrEntry;
    m_table.WriteMsr = &WriteMsrEntry;
    m_table.ReadPhysicalMemory = &ReadPhysicalMemoryEntry;
    m_table.WritePhysicalValue = &WritePhysicalValueEntry;
    m_table.ReadPhysicalDword = &ReadPhysicalDwordEntry;
    m_table.WritePhysicalDword = &WritePhysicalDwordEntry;
    m_table.ReadPciConfig = &ReadPciConfigEntry;
    m_table.WritePciConfig = &WritePciConfigEntry;
    m_table.ReleaseHardware = &ReleaseHardwareEntry;
    // Machines nest: a new one hides the one before it until it is destroyed. They must go in the
    // reverse order of their creation, because each keeps a plain pointer to its predecessor.
    m_previous = g_current;
    g_current = this;
}

SimMachine::~SimMachine() {
    if (g_current == this) {
        g_current = m_previous;
    }
}

// Throws instead of giving null, so that a table entry called after its machine has gone shows up
// as an error at that call.
SimMachine* SimMachine::Current() {
    if (g_current == nullptr) {
        throw std::logic_error("a table entry was called without a current SimMachine");
    }
    return g_current;
}

void SimMachine::SetMsr(uint32_t msr, uint64_t value) {
    m_msrs[msr] = value;
}

void SimMachine::SetMsr(uint32_t msr, uint32_t low, uint32_t high) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
    m_msrs[msr] = (uint64_t{high} << 32) | low;
}

uint64_t SimMachine::Msr(uint32_t msr) const {
    auto it = m_msrs.find(msr);
    return it == m_msrs.end() ? 0 : it->second;
}

// Tells an MSR that was set to 0 from one that was never set, which Msr reports alike. A write
// through the table counts as setting it.
bool SimMachine::HasMsr(uint32_t msr) const {
    return m_msrs.count(msr) != 0;
}

void SimMachine::SetPci(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset,
                        uint32_t value) {
    m_pci[PciKey{bus, device, function, offset}] = value;
}

uint32_t SimMachine::Pci(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset) const {
    auto it = m_pci.find(PciKey{bus, device, function, offset});
    return it == m_pci.end() ? 0 : it->second;
}

void SimMachine::SetCmos(uint8_t index, uint8_t value) {
    m_cmos[index] = value;
}

uint8_t SimMachine::Cmos(uint8_t index) const {
    auto it = m_cmos.find(index);
    return it == m_cmos.end() ? 0 : it->second;
}

void SimMachine::SetPhysByte(uint32_t address, uint8_t value) {
    m_phys[address] = value;
}

uint8_t SimMachine::PhysByte(uint32_t address) const {
    auto it = m_phys.find(address);
    return it == m_phys.end() ? 0 : it->second;
}

// Stores the bytes lowest first: 0x11223344 at 0x100 puts 0x44 at 0x100 and 0x11 at 0x103. Dword,
// byte and block accesses therefore share one memory.
void SimMachine::SetPhysDword(uint32_t address, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) {
        m_phys[address + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Bytes that were never set count as 0, and the address need not be aligned. With only 0x11223344
// stored at 0x100, reading at 0x102 gives 0x00001122.
uint32_t SimMachine::PhysDword(uint32_t address) const {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        value |= uint32_t{PhysByte(address + i)} << (8 * i);
    }
    return value;
}

void SimMachine::SetSmn(uint8_t bus, uint32_t address, uint32_t value) {
    m_smn[{bus, address}] = value;
}

uint32_t SimMachine::Smn(uint8_t bus, uint32_t address) const {
    auto it = m_smn.find({bus, address});
    return it == m_smn.end() ? 0 : it->second;
}

// The lookup on a request uses one byte each for command and parameter, so a reply scripted with
// either above 0xFF is never found. Scripting the same pair again replaces its reply.
void SimMachine::SetMailboxReply(uint32_t command, uint32_t parameter, uint32_t data,
                                 uint32_t status) {
    m_mailboxScript[{command, parameter}] = MailboxReply{data, status};
}

// `command` is compared with the whole dword written to the interface address, not with a part of
// it.
void SimMachine::SetFirmwareReply(uint32_t command, uint32_t interfaceWord, uint32_t data) {
    m_firmwareScript[command] = FirmwareReply{interfaceWord, data};
}

// Affects the read entries alone; writes and the release do not consult it. An unanswered read
// leaves the caller's variable as it was and is still recorded, with the value found there, so the
// caller must have initialised that variable.
void SimMachine::SetUnanswered(Op op, bool unanswered) {
    m_unanswered[op] = unanswered;
}

bool SimMachine::Unanswered(Op op) const {
    auto it = m_unanswered.find(op);
    return it != m_unanswered.end() && it->second;
}

std::vector<Access> SimMachine::AccessesOf(Op op) const {
    std::vector<Access> out;
    for (const Access& a : m_accesses) {
        if (a.op == op) {
            out.push_back(a);
        }
    }
    return out;
}

std::string SimMachine::Dump() const {
    std::ostringstream os;
    for (const Access& a : m_accesses) {
        os << "  " << a.ToString() << "\n";
    }
    return os.str();
}

void SimMachine::Record(const Access& access) {
    // Logged before the hook runs, so the hook finds the access already in the log. The hook
    // receives the entry's own object and not the stored element, so further accesses made inside
    // it can grow the vector without invalidating its argument. Such accesses call the hook again.
    m_accesses.push_back(access);
    if (m_hook) {
        m_hook(access);
    }
}

void SimMachine::ReadIndexedByteEntry(uint8_t* value, uint32_t indexPort, uint8_t index) {
    SimMachine* m = Current();
    // Only port 0x72 reaches the CMOS bytes. Any other port reads as 0 and is logged with its
    // number.
    if (!m->Unanswered(Op::ReadIndexedByte) && value != nullptr) {
        *value = indexPort == 0x72 ? m->Cmos(index) : 0;
    }
    m->Record(CmosRead(index, value != nullptr ? *value : 0, indexPort));
}

void SimMachine::ReadMsrEntry(uint32_t msr, uint32_t* low, uint32_t* high) {
    SimMachine* m = Current();
    if (!m->Unanswered(Op::ReadMsr)) {
        uint32_t lo = 0;
        uint32_t hi = 0;
        // The mailbox MSR answers from the pending reply and not from the MSR map, so a value
        // given by SetMsr is not seen here. Reading does not use the reply up: it repeats until
        // the next request.
        if (msr == kOcMailboxMsr) {
            lo = m->m_pendingMailbox.data;
            hi = m->m_pendingMailbox.status;
        } else {
            const uint64_t v = m->Msr(msr);
            lo = static_cast<uint32_t>(v);
            hi = static_cast<uint32_t>(v >> 32);
        }
        if (low != nullptr) {
            *low = lo;
        }
        if (high != nullptr) {
            *high = hi;
        }
    }
    m->Record(MsrRead(msr, low != nullptr ? *low : 0, high != nullptr ? *high : 0));
}

void SimMachine::WriteMsrEntry(uint32_t msr, uint32_t low, uint32_t high) {
    SimMachine* m = Current();
    // Bit 31 of the high half marks a request, with the command in bits 7:0 and the parameter in
    // bits 15:8. High 0x80000110 looks up command 0x10 with parameter 0x01. An unscripted pair
    // gets a default MailboxReply, so an older reply cannot linger. A mailbox write without bit 31
    // is only recorded and leaves the pending reply alone.
    if (msr == kOcMailboxMsr && (high & 0x80000000u) != 0) {
        m->m_mailboxRequests.emplace_back(high, low);
        auto it = m->m_mailboxScript.find({high & 0xFF, (high >> 8) & 0xFF});
        m->m_pendingMailbox = it == m->m_mailboxScript.end() ? MailboxReply{} : it->second;
    } else if (msr != kOcMailboxMsr) {
        m->SetMsr(msr, low, high);
    }
    m->Record(MsrWrite(msr, low, high));
}

void SimMachine::ReadPhysicalMemoryEntry(uint32_t address, void* buffer, uint32_t size) {
    SimMachine* m = Current();
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (!m->Unanswered(Op::ReadPhysicalMemory) && bytes != nullptr) {
        for (uint32_t i = 0; i < size; ++i) {
            bytes[i] = m->PhysByte(address + i);
        }
    }
    // The log keeps at most the first four bytes of the buffer. The copy is limited to `size`, so
    // a shorter buffer is not read past its end and the remaining bytes show as 0.
    uint32_t shown = 0;
    if (bytes != nullptr) {
        std::memcpy(&shown, bytes, size < 4 ? size : 4);
    }
    m->Record(PhysRead(address, shown, size));
}

void SimMachine::WritePhysicalValueEntry(uint32_t address, int64_t value) {
    SimMachine* m = Current();
    const auto v = static_cast<uint64_t>(value);
    // Stores all eight bytes, lowest first, so a dword read at address + 4 returns the upper half.
    // Going through single bytes, it does not set off the firmware mailbox even at that address.
    for (uint32_t i = 0; i < 8; ++i) {
        m->SetPhysByte(address + i, static_cast<uint8_t>(v >> (8 * i)));
    }
    m->Record(PhysWriteValue(address, v));
}

void SimMachine::ReadPhysicalDwordEntry(uint32_t address, uint32_t* value) {
    SimMachine* m = Current();
    if (!m->Unanswered(Op::ReadPhysicalDword) && value != nullptr) {
        *value = m->PhysDword(address);
    }
    m->Record(PhysReadDword(address, value != nullptr ? *value : 0));
}

void SimMachine::WritePhysicalDwordEntry(uint32_t address, uint32_t value) {
    SimMachine* m = Current();
    m->SetPhysDword(address, value);
    // A write to the interface address is a firmware command. The reply replaces the stored
    // command before the entry returns, so the very next read sees the answer and polling ends at
    // once if the script says so. Without a scripted reply the interface dword becomes 0 and the
    // data dword keeps its value.
    if (address == kFirmwareMailboxInterface) {
        auto it = m->m_firmwareScript.find(value);
        if (it != m->m_firmwareScript.end()) {
            m->SetPhysDword(kFirmwareMailboxInterface, it->second.interfaceWord);
            m->SetPhysDword(kFirmwareMailboxData, it->second.data);
        } else {
            m->SetPhysDword(kFirmwareMailboxInterface, 0);
        }
    }
    // Records the dword that the caller wrote, not the reply that may have replaced it in memory.
    m->Record(PhysWriteDword(address, value));
}

void SimMachine::ReadPciConfigEntry(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset,
                                    uint32_t* value, uint32_t accessCode) {
    SimMachine* m = Current();
    if (!m->Unanswered(Op::ReadPciConfig) && value != nullptr) {
        // Reads SMN at the index last written on the same bus: after 0x50200 goes to register 0xB8
        // of bus 0, register 0xBC returns Smn(0, 0x50200). A value placed at 0xBC with SetPci is
        // not seen here.
        if (IsSmnDevice(bus, device, function) && offset == 0xBC) {
            *value = m->Smn(bus, m->m_smnIndex[bus]);
        } else {
            *value = m->Pci(bus, device, function, offset);
        }
    }
    Access a = PciRead(bus, device, function, offset, value != nullptr ? *value : 0);
    a.accessCode = accessCode;
    m->Record(a);
}

void SimMachine::WritePciConfigEntry(uint8_t bus, uint8_t device, uint8_t function, uint32_t offset,
                                     uint32_t value, uint32_t accessCode) {
    SimMachine* m = Current();
    if (IsSmnDevice(bus, device, function) && offset == 0xB8) {
        m->m_smnIndex[bus] = value;
        // The index is also kept as an ordinary register, because the read entry treats only 0xBC
        // specially and takes 0xB8 from the PCI map.
        m->SetPci(bus, device, function, offset, value);
    } else if (IsSmnDevice(bus, device, function) && offset == 0xBC) {
        m->SetSmn(bus, m->m_smnIndex[bus], value);
    } else {
        m->SetPci(bus, device, function, offset, value);
    }
    Access a = PciWrite(bus, device, function, offset, value);
    a.accessCode = accessCode;
    m->Record(a);
}

void SimMachine::ReleaseHardwareEntry() {
    SimMachine* m = Current();
    // Counts the release besides logging it. The registers stay as they are, so the machine goes
    // on answering afterwards.
    ++m->m_releaseCount;
    m->Record(Release());
}

} // namespace sim
