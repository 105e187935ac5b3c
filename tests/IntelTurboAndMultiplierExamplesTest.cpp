// The turbo-ratio tables and the multiplier setting of the Intel models,
// driven as a host drives them: the model is the one the factory builds from
// the host bridge, the LPC bridge and CPUID leaf 1, and every request goes
// through the exports. Each case pins the table or value handed out and the
// exact register accesses the host's table sees.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "intel/HybridTopology.h"
#include "intel/IntelCodeNames.h"
#include "support/LibraryFixture.h"

using namespace testing_support;
using sim::CmosRead;
using sim::Concat;
using sim::MsrRead;
using sim::MsrWrite;

namespace {

using Accesses = std::vector<sim::Access>;
using Table = std::array<u8, 32>;
namespace names = intel::codename;

using fake::kMutexName;

// A machine as the factory sees it, and the code name its model gives.
struct Chip {
    const char* name;
    u32 eax1;            // CPUID leaf 1 EAX
    u8 chipsetCode;      // low byte of the LPC bridge's device id
    uint16_t hostBridge; // host-bridge device id (the hybrid P-core table)
    u32 cores, threads;
    const wchar_t* codeName;
};

const Chip kSandy{"Sandy Bridge", 0x206A7, 0xA3, 0x0100, 4, 8, names::kSandyBridge};
const Chip kSandyE{"Sandy Bridge-E", 0x206D7, 0xA3, 0x3C00, 6, 12, names::kSandyBridgeE};
const Chip kIvyE{"Ivy Bridge-E", 0x306E4, 0xA3, 0x0E00, 6, 12, names::kIvyBridgeE};
const Chip kIvy{"Ivy Bridge", 0x306A9, 0xA3, 0x0150, 4, 8, names::kIvyBridge};
const Chip kHaswell{"Haswell", 0x306C3, 0xA3, 0x0C00, 4, 8, names::kHaswell};
const Chip kHaswellE{"Haswell-E, 12 cores", 0x306F2, 0xA3, 0x2F00, 12, 24, names::kHaswellE};
const Chip kBroadwellE{"Broadwell-E", 0x406F1, 0xA3, 0x2F00, 10, 20, names::kBroadwellE};
const Chip kCoffee{"Coffee Lake, 8 cores", 0x906EA, 0xA3, 0x3E30, 8, 16, names::kCoffeeLake};
const Chip kCoffee10{"Coffee Lake, 10 cores", 0x906EA, 0xA3, 0x3E30, 10, 20, names::kCoffeeLake};
const Chip kSkyX{"Skylake-X, 4 cores", 0x50654, 0xD2, 0x2020, 4, 8, names::kSkyLakeX};
const Chip kAlder{"Alder Lake, 8 P-cores", 0x90672, 0xA3, 0x4660, 16, 24, names::kAlderLake};
const Chip kAlder10{"Alder Lake, 10 P-cores", 0x90672, 0xA3, 0x1234, 10, 10, names::kAlderLake};
const Chip kRaptor{"Raptor Lake", 0xB0671, 0xA3, 0xA700, 24, 32, names::kRaptorLake};
const Chip kMeteor{"Meteor Lake, 6 P-cores", 0xA06A4, 0xA3, 0x7D05, 14, 20, names::kMeteorLake};
const Chip kArrow{"Arrow Lake, 8 P-cores", 0xC0662, 0xA3, 0x7D1A, 24, 24, names::kArrowLake};
const Chip kArrow10{"Arrow Lake, 10 P-cores", 0xC0662, 0xA3, 0x1234, 10, 10, names::kArrowLake};

// Successive runs of (length, value); entries after the last run are 0.
Table Runs(std::initializer_list<std::pair<int, int>> runs) {
    Table t{};
    size_t i = 0;
    for (const auto& [length, value] : runs) {
        for (int n = 0; n < length; ++n) {
            t.at(i++) = static_cast<u8>(value);
        }
    }
    return t;
}

sim::Access MailboxRequest(u32 command, u32 data = 0) {
    return MsrWrite(0x150, data, 0x80000000u | command);
}

std::string Dump(const Accesses& accesses) {
    std::string out;
    for (const sim::Access& a : accesses) {
        out += a.ToString() + "\n";
    }
    return out;
}

class IntelTurboAndMultiplierExamplesTest : public LibraryFixture {
protected:
    // Builds the model the factory chooses for `chip` and checks its code
    // name; the accesses made until then are cleared.
    void Boot(const Chip& chip) {
        CPURelease();
        ForgetHybridDetection();
        machine.SetPci(0, 0, 0, 0, u32{chip.hostBridge} << 16 | 0x8086);
        machine.SetPci(0, 0x1F, 0, 0, (0xA200u | chip.chipsetCode) << 16 | 0x8086);
        machine.SetMsr(0x35, chip.cores << 16 | chip.threads, 0);
        os.SetCpuid(1, 0, {chip.eax1, 0, 0, 0});
        ASSERT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
        BSTR text = nullptr;
        GetCPUInfo(&text, 2);
        ASSERT_EQ(TakeBstr(text), chip.codeName);
        machine.ClearAccesses();
    }

    // GetCPUTurboRatio into a buffer that held other bytes before.
    std::pair<u32, Table> TurboRatios() {
        u32 max = 0xDEAD;
        Table t;
        t.fill(0xEE);
        GetCPUTurboRatio(&max, t.data());
        return {max, t};
    }

    Table AtomRatios() {
        Table t;
        t.fill(0xEE);
        GetAtomTurboRatio(t.data());
        return t;
    }

    void ExpectAccesses(const Accesses& expected) {
        EXPECT_EQ(machine.Accesses(), expected) << "seen:\n"
                                                << machine.Dump() << "expected:\n"
                                                << Dump(expected);
    }
};

// ---------------------------------------------------------------------------
// GetCPUTurboRatio per detected model: the form the model's own counts
// choose, the registers read, the board byte and the mailbox maximum.

// MSR 0x1AD: ratios 50, 49, ..., 43 for one to eight active cores; MSR 0x1AE:
// group counts 2, 4, ..., 16; MSR 0x1AF: 0x29, 0x28, 0x27, 0x26 in its low
// half; mailbox command 0x02: bits 7:0 are 0x2C.
constexpr u32 RATIOS_LOW = 0x2F303132, RATIOS_HIGH = 0x2B2C2D2E;
constexpr u32 PAIRS_LOW = 0x08060402, PAIRS_HIGH = 0x100E0C0A;
constexpr u32 EXTRA_LOW = 0x26272829, EXTRA_HIGH = 0x99999999;
constexpr u32 MAILBOX_MAX = 0x1234562C;

const Table kFlat = Runs({{1, 50}, {1, 49}, {1, 48}, {1, 47}, {1, 46}, {1, 45}, {1, 44}, {25, 43}});
const Table kPairs =
    Runs({{2, 50}, {2, 49}, {2, 48}, {2, 47}, {2, 46}, {2, 45}, {2, 44}, {2, 43}, {16, 43}});
const Table kEightEntries =
    Runs({{1, 50}, {1, 49}, {1, 48}, {1, 47}, {1, 46}, {1, 45}, {1, 44}, {1, 43}});
const Table kTwentyEntries = {50,   49,   48,   47,   46,   45,   44,   43,   2,    4,    6,
                              8,    10,   12,   14,   16,   0x29, 0x28, 0x27, 0x26, 0x26, 0x26,
                              0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26};

struct TurboCase {
    const Chip& chip;
    u8 boardByte;
    bool readsCounts, readsExtra, readsBoardByte, asksMailbox;
    Table table;
    u32 max;
};

const TurboCase kTurboCases[] = {
    // chip, board byte, reads 0x1AE, 0x1AF, board byte, mailbox; table, maximum
    {kCoffee, 0x2A, false, false, true, false, kFlat, 0x2A},
    {kCoffee10, 0, true, false, true, false, kPairs, 50},
    {kSkyX, 0, true, false, true, true, kPairs, 0x2C},
    {kHaswellE, 0xFF, true, true, true, true, kTwentyEntries, 0x2C},
    {kHaswell, 0x2A, false, false, false, true, kEightEntries, 0x2C},
    // The hybrid models count P-cores by host-bridge device id, not by
    // MSR 0x35: 8 P-cores of 16 and of 24 cores are flat.
    {kAlder, 0, false, false, true, false, kFlat, 50},
    {kRaptor, 0xFF, false, false, true, false, kFlat, 0xFF},
    {kAlder10, 0x2A, true, false, true, false, kPairs, 0x2A},
    {kMeteor, 0, false, false, true, false, kFlat, 50},
    {kArrow, 0x2A, false, false, true, false, kFlat, 0x2A},
    {kArrow10, 0, true, false, true, false, kPairs, 50},
};

TEST_F(IntelTurboAndMultiplierExamplesTest, TurboTableOfEachDetectedModel) {
    for (const TurboCase& c : kTurboCases) {
        SCOPED_TRACE(c.chip.name);
        machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
        machine.SetMsr(0x1AE, PAIRS_LOW, PAIRS_HIGH);
        machine.SetMsr(0x1AF, EXTRA_LOW, EXTRA_HIGH);
        machine.SetCmos(0xC6, c.boardByte);
        machine.SetCmos(0xE0, 0x3C); // the base body's byte: no model here reads it
        machine.SetMailboxReply(0x02, 0, MAILBOX_MAX);
        Boot(c.chip);

        const auto [max, table] = TurboRatios();
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(max, c.max);
        Accesses expected{MsrRead(0x1AD, RATIOS_LOW, RATIOS_HIGH)};
        if (c.readsCounts) {
            expected.push_back(MsrRead(0x1AE, PAIRS_LOW, PAIRS_HIGH));
        }
        if (c.readsExtra) {
            expected.push_back(MsrRead(0x1AF, EXTRA_LOW, EXTRA_HIGH));
        }
        if (c.readsBoardByte) {
            expected.push_back(CmosRead(0xC6, c.boardByte));
        }
        if (c.asksMailbox) {
            expected.push_back(MailboxRequest(0x02));
            expected.push_back(MsrRead(0x150, MAILBOX_MAX, 0));
        }
        ExpectAccesses(expected);
    }
}

// The board byte is read into a byte set to 0 first: a host that leaves the
// read unanswered gives no board byte.
TEST_F(IntelTurboAndMultiplierExamplesTest, AnUnansweredBoardByteCountsAsAbsent) {
    const std::pair<const Chip*, u32> cases[] = {
        {&kAlder, 50}, {&kCoffee, 50}, {&kSkyX, 0x2C}, {&kHaswellE, 0x2C}};
    machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
    machine.SetMsr(0x1AE, PAIRS_LOW, PAIRS_HIGH);
    machine.SetCmos(0xC6, 0x2A);
    machine.SetMailboxReply(0x02, 0, MAILBOX_MAX);
    for (const auto& [chip, max] : cases) {
        SCOPED_TRACE(chip->name);
        Boot(*chip);
        machine.SetUnanswered(sim::Op::ReadIndexedByte);
        EXPECT_EQ(TurboRatios().first, max);
        machine.SetUnanswered(sim::Op::ReadIndexedByte, false);
    }
}

// Entries that the group expansion does not reach go out as 0, not as the
// previous request of the same model left them, in both tables.
TEST_F(IntelTurboAndMultiplierExamplesTest, UnreachedEntriesAreZeroNotThePreviousRequests) {
    struct Case {
        const char* what;
        u32 countsLow, countsHigh;
        Table table;
    };
    const Case cases[] = {
        {"counts 2 to 16", PAIRS_LOW, PAIRS_HIGH, kPairs},
        {"c[0] = 0: entry 0 is not written and group 1, beginning at entry 0, writes nothing",
         0x04040400, 0x04040404, Runs({{4, 0}, {28, 43}})},
        {"all counts 0: nothing is written", 0, 0, Runs({})},
    };
    const Table full = Runs({{32, 0x77}});

    Boot(kCoffee10);
    machine.SetCmos(0xC6, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("SkyLakeCPU, ") + c.what);
        machine.SetMsr(0x1AD, 0x77777777, 0x77777777);
        machine.SetMsr(0x1AE, 0x20202020, 0x20202020);
        ASSERT_EQ(TurboRatios().second, full);
        machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
        machine.SetMsr(0x1AE, c.countsLow, c.countsHigh);
        const auto [max, table] = TurboRatios();
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(max, c.table[0]); // no board byte: entry 0
    }

    Boot(kRaptor);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("AlderLakeCPU atom table, ") + c.what);
        machine.SetMsr(0x650, 0x77777777, 0x77777777);
        machine.SetMsr(0x651, 0x20202020, 0x20202020);
        ASSERT_EQ(AtomRatios(), full);
        machine.SetMsr(0x650, RATIOS_LOW, RATIOS_HIGH);
        machine.SetMsr(0x651, c.countsLow, c.countsHigh);
        EXPECT_EQ(AtomRatios(), c.table);
    }
}

// ---------------------------------------------------------------------------
// SetCPUMutilper of the detected models: the other write paths of the older
// classes, and the whole sequence of the hybrid classes.

constexpr u32 PERF_LOW = 0xDEADBEEF, PERF_HIGH = 0x12345678;
constexpr u32 SWITCHES = 0x00000103; // command 0x18 data

Accesses PerfCtl(u32 ratio) {
    return {MsrRead(0x199, PERF_LOW, PERF_HIGH),
            MsrWrite(0x199, (PERF_LOW & ~0xFF00u) | ratio << 8, PERF_HIGH)};
}
Accesses OneCore() {
    return {MsrRead(0x1AD, RATIOS_LOW, RATIOS_HIGH)};
}
Accesses MaxRatio(u32 m) {
    return {MailboxRequest(0x1D, m)};
}
Accesses FeatureBits() {
    return {MailboxRequest(0x18), MsrRead(0x150, SWITCHES, 0),
            MailboxRequest(0x19, SWITCHES | 0x14)};
}
Accesses Physical(uint64_t value) {
    return {sim::PhysWriteValue(0xFED15990, value)};
}
Accesses Pci(u32 value) {
    return {sim::PciWrite(0xFF, 0x0A, 0, 0xD8, value)};
}

struct MultiplierCase {
    const Chip& chip;
    float ratio;
    u8 altPath, maxRatio;
    Accesses expected;
    bool mailbox;
};

const MultiplierCase kMultiplierCases[] = {
    {kSandy, 35.9f, 1, 0, Physical(35), false},
    {kIvy, 35.9f, 1, 0, Physical(35), false},
    {kHaswell, 35.9f, 2, 0, Physical(35), false},
    {kSandyE, 35.9f, 1, 0, Pci(35), false},
    {kSandyE, 35.9f, 0, 0, PerfCtl(35), false},
    {kIvyE, 35.9f, 1, 0, Pci(35), false},
    {kHaswellE, 42.7f, 1, 0, Physical(42), false},
    {kBroadwellE, 42.7f, 1, 0, Physical(42), false},
    {kBroadwellE, 42.7f, 0, 0, Concat({PerfCtl(42), MaxRatio(42)}), true},
    // Read MSR 0x1AD; read MSR 0x199; write MSR 0x199; then, holding the
    // mailbox mutex, 0x1D, 0x18 and its reply, 0x19.
    {kAlder, 40.0f, 0, 0, Concat({OneCore(), PerfCtl(40), MaxRatio(50), FeatureBits()}), true},
    {kRaptor, 40.0f, 1, 0x30, Concat({PerfCtl(40), MaxRatio(0x30), FeatureBits()}), true},
    {kMeteor, 40.0f, 0, 0, Concat({OneCore(), PerfCtl(40), MaxRatio(50), FeatureBits()}), true},
    {kArrow, 40.0f, 1, 0x30, Concat({PerfCtl(40), MaxRatio(0x30), FeatureBits()}), true},
};

TEST_F(IntelTurboAndMultiplierExamplesTest, MultiplierSettingOfEachDetectedModel) {
    os.CreateMutex(kMutexName);
    machine.SetMailboxReply(0x18, 0, SWITCHES);
    for (const MultiplierCase& c : kMultiplierCases) {
        SCOPED_TRACE(std::string(c.chip.name) + ", altPath " + std::to_string(c.altPath) +
                     ", maxRatio " + std::to_string(c.maxRatio));
        machine.SetMsr(0x199, PERF_LOW, PERF_HIGH);
        machine.SetMsr(0x1AD, RATIOS_LOW, RATIOS_HIGH);
        Boot(c.chip);
        const size_t waits = os.WaitTimeouts().size();
        const int releases = os.MutexReleases();
        SetCPUMutilper(c.ratio, c.altPath, c.maxRatio);
        ExpectAccesses(c.expected);
        // Only a mailbox path waits for the mutex, once, and gives it back.
        EXPECT_EQ(os.WaitTimeouts().size() - waits, c.mailbox ? 1u : 0u);
        EXPECT_EQ(os.MutexReleases() - releases, c.mailbox ? 1 : 0);
    }
}

} // namespace
