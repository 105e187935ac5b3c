// The AMD register services, the firmware mailbox and the hexadecimal text
// conversion of the base class.
#include <gtest/gtest.h>

#include "support/LibraryFixture.h"

using namespace testing_support;
using sim::MsrWrite;
using sim::PciRead;
using sim::PciWrite;
using sim::PhysRead;
using sim::PhysWriteDword;

namespace {

using Accesses = std::vector<sim::Access>;
constexpr uint32_t kData = sim::kFirmwareMailboxData;
constexpr uint32_t kInterface = sim::kFirmwareMailboxInterface;

class AmdServicesTest : public LibraryFixture {};

// The read writes the register address to the index at 0xB8 and fetches the value from 0xBC on the
// same bus. Only die 0 stays on bus 0; 1, 7 and 0x80000000 all land on bus 0x40, so the die is
// tested for non-zero, not multiplied into a bus number.
TEST_F(AmdServicesTest, SmnReadUsesTheSecondBusForAnyNonZeroDie) {
    InitWithBaseModel();
    machine.SetSmn(0x00, 0x5A000, 0x11111111);
    machine.SetSmn(0x40, 0x5A000, 0x40404040);
    struct {
        u32 die;
        u8 bus;
        u32 value;
    } rows[] = {{0, 0x00, 0x11111111},
                {1, 0x40, 0x40404040},
                {7, 0x40, 0x40404040},
                {0x80000000, 0x40, 0x40404040}};
    for (const auto& r : rows) {
        machine.ClearAccesses();
        u32 value = 0;
        AMD_READ_SMU(&value, 0x5A000, r.die);
        EXPECT_EQ(value, r.value) << "die " << r.die;
        EXPECT_EQ(machine.Accesses(), (Accesses{PciWrite(r.bus, 0, 0, 0xB8, 0x5A000),
                                                PciRead(r.bus, 0, 0, 0xBC, r.value)}))
            << "die " << r.die;
    }
}

// The stored value is (old & andMask) | orBits: 0x12345678 with 0xFFFF0000 and 0x00AB gives
// 0x123400AB. The index is written once and serves both the read and the write of 0xBC.
TEST_F(AmdServicesTest, SmnWriteIsOneIndexThenReadModifyWriteOnBusZero) {
    InitWithBaseModel();
    struct {
        u32 andMask, orBits, written;
    } rows[] = {
        {0xFFFFFFFF, 0, 0x12345678},
        {0, 0xCAFE, 0xCAFE},
        {0xFFFF0000, 0x00AB, 0x123400AB},
    };
    for (const auto& r : rows) {
        // Set again for each row, because the previous write left its own result in the register.
        machine.SetSmn(0x00, 0x59800, 0x12345678);
        machine.ClearAccesses();
        AMD_WRITE_SMU(0x59800, r.andMask, r.orBits);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{PciWrite(0, 0, 0, 0xB8, 0x59800), PciRead(0, 0, 0, 0xBC, 0x12345678),
                            PciWrite(0, 0, 0, 0xBC, r.written)}));
        EXPECT_EQ(machine.Smn(0x00, 0x59800), r.written);
    }
}

TEST_F(AmdServicesTest, UnansweredSmnReadsGiveZero) {
    BaseModel cpu(machine.Table());
    machine.SetUnanswered(sim::Op::ReadPciConfig);
    EXPECT_EQ(cpu.ReadSMU(0x5A000, 0), 0u);
    // The AND mask keeps every bit, so a final write of exactly 0x10 shows that the unanswered
    // read counted as 0.
    cpu.WriteSMU(0x5A000, 0xFFFFFFFF, 0x10);
    EXPECT_EQ(machine.Accesses().back(), PciWrite(0, 0, 0, 0xBC, 0x10));
}

TEST_F(AmdServicesTest, ChangPSateRequestsPStateZero) {
    InitWithBaseModel();
    ChangPSate();
    EXPECT_EQ(machine.Accesses(), (Accesses{MsrWrite(0xC0010062, 0, 0)}));
}

// The rows pin down an exact comparison of bits 20 to 23 with 6. 0x0F6FFFFF passes although bits
// 24 to 27 are set, and 0x00E00000 fails although 0xE contains both bits of 6.
TEST_F(AmdServicesTest, AM3PlusIsExtendedFamilySix) {
    InitWithBaseModel();
    struct {
        u32 eax;
        u8 expected;
    } rows[] = {{0x00600F12, 1}, {0x00610F01, 1}, {0x0F6FFFFF, 1}, {0x00100F42, 0},
                {0x00800F82, 0}, {0x00A00F11, 0}, {0x00000000, 0}, {0x00E00000, 0}};
    for (const auto& r : rows) {
        os.SetCpuid(1, 0, platform::CpuidRegs{r.eax, 0, 0, 0});
        // 9 is neither possible answer, so a call that left the output untouched would show.
        u8 value = 9;
        bAM3Plus(&value);
        EXPECT_EQ(value, r.expected) << std::hex << r.eax;
    }
    EXPECT_TRUE(machine.Accesses().empty());
}

TEST_F(AmdServicesTest, FirmwareMailboxReadHandsBackTheDataRegisterOnStatusZero) {
    BaseModel cpu(machine.Table());
    // The interface word is not zero as a whole; its low end is, and that alone makes the status 0
    // and leads on to the read of the data register.
    machine.SetFirmwareReply(0x21, 0x00001200, 0xCAFEF00D);
    u32 data = 1, status = 1;
    cpu.ReadFirmwareMailbox(0x21, &data, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(data, 0xCAFEF00Du);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{PhysWriteDword(kData, 0), PhysWriteDword(kInterface, 0x21),
                        PhysRead(kInterface, 0x00001200), PhysRead(kData, 0xCAFEF00D)}));
}

// With a status other than 0 the data register is not read at all. The caller gets the whole
// interface word as data, 0xABCD0005, and its low end, 5, as status.
TEST_F(AmdServicesTest, FirmwareMailboxReadHandsBackTheInterfaceWordOnOtherStatus) {
    BaseModel cpu(machine.Table());
    machine.SetFirmwareReply(0x21, 0xABCD0005, 0xCAFEF00D);
    u32 data = 1, status = 1;
    cpu.ReadFirmwareMailbox(0x21, &data, &status);
    EXPECT_EQ(status, 5u);
    EXPECT_EQ(data, 0xABCD0005u);
    EXPECT_EQ(machine.Accesses(),
              (Accesses{PhysWriteDword(kData, 0), PhysWriteDword(kInterface, 0x21),
                        PhysRead(kInterface, 0xABCD0005)}));
}

// The prepared reply has status 5, which would stop after one read. Unanswered, the interface word
// counts as 0, which is the success status, so the data register is read as well: hence two reads.
TEST_F(AmdServicesTest, FirmwareMailboxUnansweredReadsGiveZero) {
    BaseModel cpu(machine.Table());
    machine.SetFirmwareReply(0x21, 0xABCD0005, 0xCAFEF00D);
    machine.SetUnanswered(sim::Op::ReadPhysicalMemory);
    u32 data = 1, status = 1;
    cpu.ReadFirmwareMailbox(0x21, &data, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(machine.AccessesOf(sim::Op::ReadPhysicalMemory).size(), 2u);
}

// The data must be in place before the command goes to the interface register. The status again
// drops the upper bits of the word, so 0x12345607 gives 7.
TEST_F(AmdServicesTest, FirmwareMailboxWriteReadsBackOnlyTheStatus) {
    BaseModel cpu(machine.Table());
    struct {
        u32 interfaceWord, status;
    } rows[] = {{0x00000000, 0}, {0x12345607, 7}};
    for (const auto& r : rows) {
        machine.SetFirmwareReply(0x42, r.interfaceWord, 0);
        machine.ClearAccesses();
        u32 status = 99;
        cpu.WriteFirmwareMailbox(0x42, 0x87654321, &status);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(machine.Accesses(),
                  (Accesses{PhysWriteDword(kData, 0x87654321), PhysWriteDword(kInterface, 0x42),
                            PhysRead(kInterface, r.interfaceWord)}));
    }
}

// Each character adds its digit to 16 times the sum so far. Characters below 'A' count from '0',
// so '@' is 64 - 48 = 16 and a blank is 32 - 48 = -16; letters count from 10 in either case, even
// past F. The sum is kept as a double, so 16 to the power of 16 does not wrap.
TEST_F(AmdServicesTest, HexTextToDouble) {
    BaseModel cpu;
    struct {
        std::wstring text;
        double value;
    } rows[] = {
        {L"1f", 31.0},
        {L"1F", 31.0},
        {L"10", 16.0},
        {L"", 0.0},
        {L"G", 16.0},
        {L"@", 16.0},
        {L"ff", 255.0},
        {L"FFFFFFFF", 4294967295.0},
        {L"10000000000000000", 18446744073709551616.0},
        {L"z", 35.0},
        {L" ", -16.0},
        {L"1 ", 0.0}, // 16 - 16: nothing is validated
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cpu.HexTextToDouble(r.text), r.value);
    }
}

} // namespace
