// CPU: the overclocking mailbox. The lock rule on the system-wide mailbox
// mutex, the request steps, and the six mailbox operations of the base class.
//
// A request is one write of MSR 0x150: data word in the low half, command
// word in the high half. A read request is followed at once by a read of the
// same register: the data in the low half, the status in bits 7:0 of the
// high half. No busy bit is polled.
#include "cpu/CPU.h"
#include "cpu/ReadMsrPair.h"

namespace {

constexpr u32 OC_MAILBOX_RUN = 0x80000000;
constexpr u32 MSR_RING_RATIO_LIMIT = 0x620;

constexpr u32 OC_CMD_READ_VOLTAGE = 0x10;
constexpr u32 OC_CMD_WRITE_VOLTAGE = 0x11;
constexpr u32 OC_CMD_READ_ICCMAX = 0x12;
constexpr u32 OC_CMD_READ_PER_CORE_RATIO = 0x1C;

// Waits of the lock rule, in milliseconds.
constexpr uint32_t FIRST_WAIT_MS = 5;
constexpr uint32_t WAIT_AFTER_ABANDONED_MS = 3000;
constexpr uint32_t WAIT_AFTER_TIMEOUT_MS = 2995;

// The 12-bit value field of the non-raw SetMailBoxData forms.
constexpr u32 MAILBOX_VALUE_LIMIT = 0xFFF;

// The mutex name as the OS layer takes it, made once, so that an open tried
// again before a sequence allocates nothing.
const std::wstring& OcMailboxMutexName() {
    static const std::wstring name(OC_MAILBOX_MUTEX_NAME);
    return name;
}

} // namespace

void CPU::OpenOcMailboxMutex() {
    const platform::MutexOpening mutex = platform::GetOs().OpenMutex(OcMailboxMutexName());
    m_ocMailboxMutex = mutex.handle;
    m_ocMailboxMutexRefused = mutex.result == platform::MutexOpenResult::Refused;
}

bool CPU::LockOcMailbox() {
    if (m_ocMailboxMutex == nullptr && !m_ocMailboxMutexRefused) {
        // Absent so far: another program may have created it since.
        OpenOcMailboxMutex();
    }
    if (m_ocMailboxMutex == nullptr) {
        return !m_ocMailboxMutexRefused; // no mutex runs unlocked, a refused one never
    }
    platform::Os& os = platform::GetOs();
    using platform::WaitResult;
    WaitResult r = os.WaitForSingleObject(m_ocMailboxMutex, FIRST_WAIT_MS);
    if (r == WaitResult::Abandoned) {
        // The abandoned wait made us the owner: give it back before waiting
        // for the mutex in the ordinary way.
        os.ReleaseMutex(m_ocMailboxMutex);
        r = os.WaitForSingleObject(m_ocMailboxMutex, WAIT_AFTER_ABANDONED_MS);
    } else if (r == WaitResult::Timeout) {
        r = os.WaitForSingleObject(m_ocMailboxMutex, WAIT_AFTER_TIMEOUT_MS);
    }
    if (r == WaitResult::Signaled) {
        return true;
    }
    if (r == WaitResult::Abandoned) {
        // Owned, but the sequence is skipped: release at once.
        os.ReleaseMutex(m_ocMailboxMutex);
    }
    return false;
}

void CPU::UnlockOcMailbox() {
    if (m_ocMailboxMutex != nullptr) {
        platform::GetOs().ReleaseMutex(m_ocMailboxMutex);
    }
}

u32 CPU::OcMailboxCommandWord(u32 command, u32 parameter) {
    return OC_MAILBOX_RUN | (parameter & 0xFFFF) << 8 | (command & 0xFF);
}

bool CPU::OcMailboxRequestFits(u32 command, u32 parameter) {
    return command <= 0xFF && parameter <= 0xFFFF;
}

void CPU::OcMailboxRead(u32 command, u32 parameter) {
    m_hwTable->WriteMsr(OC_MAILBOX_MSR, 0, OcMailboxCommandWord(command, parameter));
    ReadMsrPair(m_hwTable, OC_MAILBOX_MSR, &m_msrLow, &m_msrHigh);
}

bool CPU::OcMailboxReplyOk() const {
    return (m_msrHigh & 0xFFu) == 0;
}

void CPU::OcMailboxWrite(u32 command, u32 parameter, u32 data) {
    m_hwTable->WriteMsr(OC_MAILBOX_MSR, data, OcMailboxCommandWord(command, parameter));
}

float CPU::GetRingsetMutilper() {
    // A skipped sequence read no switches: 0, and nothing further is read.
    if (!RunOcMailboxSequence([&] { OcMailboxRead(OC_CMD_READ_SWITCHES, 0); })) {
        return 0.0f;
    }
    // Switch value 2 in bits 1:0 selects the ring ratio that was set.
    if ((m_msrLow & BuildBitMask(1, 0, false)) == 2) {
        ReadMsrPair(m_hwTable, MSR_RING_RATIO_LIMIT, &m_msrLow, &m_msrHigh);
        m_msrLow &= BuildBitMask(6, 0, false);
        return static_cast<float>(m_msrLow);
    }
    m_msrLow = 0;
    return 0.0f;
}

void CPU::GetMailBoxData(u32 command, u32 param, u32* data, u8 raw) {
    if (!OcMailboxRequestFits(command, param)) {
        return;
    }
    RunOcMailboxSequence([&] {
        OcMailboxRead(command, param);
        if (raw != 0) {
            *data = m_msrLow;
        } else if (command == OC_CMD_READ_ICCMAX) {
            *data = m_msrLow & BuildBitMask(11, 0, false);
        } else {
            *data = (m_msrLow & BuildBitMask(19, 8, false)) >> 8;
        }
    });
}

void CPU::GetMailBoxOffsetData(u32 domain, u32* offset) {
    if (!OcMailboxRequestFits(OC_CMD_READ_VOLTAGE, domain)) {
        return;
    }
    RunOcMailboxSequence([&] {
        OcMailboxRead(OC_CMD_READ_VOLTAGE, domain);
        // Bits 31:21, the 11-bit voltage offset in two's complement, handed
        // out unsigned.
        *offset = m_msrLow >> 21;
    });
}

bool CPU::SetMailBoxDataFits(u32 command, u32 parameter, u32 value, u8 raw) {
    if (command == 0 || !OcMailboxRequestFits(command, parameter)) {
        return false;
    }
    return raw != 0 || value <= MAILBOX_VALUE_LIMIT;
}

u32 CPU::SetMailBoxDataWord(u32 data, u32 command, u32 value, u8 raw) {
    if (raw != 0) {
        return value;
    }
    if (command == OC_CMD_WRITE_ICCMAX) {
        return (data & BuildBitMask(11, 0, true)) | value;
    }
    // Bits 19:8 the value, bit 20 set for a non-zero value.
    u32 word = (data & BuildBitMask(20, 8, true)) | value << 8;
    if (value != 0) {
        word |= BuildBitMask(20, 20, false);
    }
    return word;
}

void CPU::SetMailBoxData(u32 command, u32 param, u32 value, u8 raw) {
    // Each write command is answered by the read command one below it, so a
    // write command must be 1 or more: command 0 has no read command, and
    // its read request would borrow from the parameter field (and, with
    // parameter 0, clear the run bit). Such a request touches nothing, as
    // does one whose command or parameter does not fit the command word, or
    // whose value does not fit the 12-bit field of the non-raw forms.
    if (!SetMailBoxDataFits(command, param, value, raw)) {
        return;
    }
    RunOcMailboxSequence([&] {
        const u32 word = OcMailboxCommandWord(command, param);
        // word - 1: the same request with the read command below the write.
        m_hwTable->WriteMsr(OC_MAILBOX_MSR, 0, word - 1);
        ReadMsrPair(m_hwTable, OC_MAILBOX_MSR, &m_msrLow, &m_msrHigh);
        // A word built from a failed read would carry fields the host never
        // asked to change; the raw value does not depend on the read.
        if (raw == 0 && !OcMailboxReplyOk()) {
            return;
        }
        m_hwTable->WriteMsr(OC_MAILBOX_MSR, SetMailBoxDataWord(m_msrLow, command, value, raw),
                            word);
    });
}

void CPU::SetMailBoxOffsetData(u32 domain, u32 offset) {
    if (!OcMailboxRequestFits(OC_CMD_WRITE_VOLTAGE, domain)) {
        return;
    }
    RunOcMailboxSequence([&] {
        OcMailboxRead(OC_CMD_READ_VOLTAGE, domain);
        if (!OcMailboxReplyOk()) {
            return;
        }
        // Only the low 11 bits of the offset reach bits 31:21 (a negative
        // offset arrives in two's complement); bits 20:0 keep their values.
        const u32 newData = (m_msrLow & BuildBitMask(31, 21, true)) | offset << 21;
        OcMailboxWrite(OC_CMD_WRITE_VOLTAGE, domain, newData);
    });
}

float CPU::GetCPUPerCoreRatio() {
    // A skipped sequence read no ratio: 0, not what the scratch pair held.
    if (!RunOcMailboxSequence([&] { OcMailboxRead(OC_CMD_READ_PER_CORE_RATIO, 0); })) {
        return 0.0f;
    }
    return static_cast<float>(m_msrLow & BuildBitMask(7, 0, false));
}
