// P-state ratios of the six AMD models through the exports, on the model
// objects that the factory builds from a board map and the SMBIOS product:
// what a host gets when its table leaves every read unanswered, and the
// P-state 0 setter that the Zen models do not provide.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "amd/AM3PlusCPU.h"
#include "amd/AM4APU.h"
#include "amd/AM5APU.h"
#include "amd/FM2APU.h"
#include "amd/SP3r2.h"
#include "amd/SP3r3.h"
#include "support/LibraryFixture.h"
#include "support/SmbiosTables.h"
#include "support/TempDir.h"

using namespace testing_support;
using sim::Access;
using sim::MsrWrite;
using sim::Op;

namespace {

constexpr u32 kAmdHostBridge = 0x14801022;
constexpr u32 kP0 = 0xC0010064;
constexpr u32 kP1 = 0xC0010065;
constexpr u32 kP2 = 0xC0010066;
constexpr u32 kCofvid = 0xC0010071;
constexpr u32 kStatus = 0xC0010293;
constexpr u32 kBoostReg = 0x15C;

// Leaf-1 signatures.
constexpr u32 kFam10h = 0x00100F42;
constexpr u32 kFam15h = 0x00610F31;
constexpr u32 kPinnacle = 0x00800F82;
constexpr u32 kRaven = 0x00810F10;
constexpr u32 kBristol = 0x00660F51;
constexpr u32 kRaphael = 0x00A60F12;
constexpr u32 kGranite = 0x00B40F40;

enum class Model { AM3, FM2, AM4, AM5, SP3r2, SP3r3 };

u32 Bits(float f) {
    return std::bit_cast<u32>(f);
}

class AmdPStateExamplesTest : public LibraryFixture {
protected:
    // Builds the model through CPUInitialization, on a board that the map
    // file lists under the model's socket.
    void Build(Model model, u32 signature) {
        static const char* const kSockets[] = {"AM3", "FM2", "AM4", "AM5", "SP3r2", "SP3r3"};
        const std::string socket = kSockets[static_cast<int>(model)];
        machine.SetPci(0, 0, 0, 0, kAmdHostBridge);
        os.SetCpuid(1, 0, {signature, 0, 0, 0});
        dir.Write("CCD_MB.xml", "<?xml version=\"1.0\"?>\n<Boards><CPU><CPUChip Socket=\"" +
                                    socket +
                                    "\"><MBID Scope=\"All\">Q123</MBID></CPUChip></CPU>"
                                    "</Boards>\n");
        os.AddFile(dir.Wide() + L"/CCD_MB.xml");
        if (!boardListed) {
            boardListed = true;
            fake::AddSmbiosTable(os,
                                 fake::Concat({fake::BaseboardStructure(0x0200, "Maker", "RV-Q123"),
                                               fake::EndOfTable()}));
        }
        const std::wstring directory = dir.Wide();
        ASSERT_EQ(CPUInitialization(directory.c_str(), machine.Table()), 1);
        CPU* built = CurrentModel();
        const bool right[] = {
            dynamic_cast<AM3PlusCPU*>(built) != nullptr, dynamic_cast<FM2APU*>(built) != nullptr,
            dynamic_cast<AM4APU*>(built) != nullptr,     dynamic_cast<AM5APU*>(built) != nullptr,
            dynamic_cast<SP3r2*>(built) != nullptr,      dynamic_cast<SP3r3*>(built) != nullptr};
        ASSERT_TRUE(right[static_cast<int>(model)]);
        machine.ClearAccesses();
        os.ClearCalls();
    }
    void SetBoost(bool present) { os.SetCpuid(0x80000007, 0, {0, 0, 0, present ? 1u << 9 : 0u}); }
    const std::vector<Access>& Seen() const { return machine.Accesses(); }
    std::vector<std::string> Sleeps() const { return os.CallsStartingWith("Sleep"); }

    TempDir dir;
    bool boardListed = false;
};

float CurrentRatio() {
    float r = -7.0f;
    GetCPUMutilper(&r);
    return r;
}

float SetRatio() {
    float r = -7.0f;
    GetCPUsetMutilper(&r);
    return r;
}

// Every read a host leaves unanswered counts as 0, whatever the register
// file would have answered: the getters report the multipliers of all-zero
// codes (0.0 where the divisor code is 0) and the fixed maxima.
TEST_F(AmdPStateExamplesTest, GettersOverUnansweredReads) {
    const struct {
        Model model;
        u32 signature;
        float current, programmed, max, min;
    } rows[] = {
        {Model::AM3, kFam10h, 8.0f, 8.0f, 32.5f, 4.0f},      // P-state 1 for a count of 0
        {Model::FM2, kFam15h, 16.0f, 16.0f, 63.0f, 8.0f},    // P-state 2 for a register of 0
        {Model::AM4, kBristol, 16.0f, 16.0f, 63.0f, 8.0f},   // P-state 1
        {Model::AM4, kPinnacle, 0.0f, 0.0f, 63.75f, 8.0f},   // DFS 0
        {Model::AM5, kRaphael, 0.0f, 0.0f, 80.0f, 8.0f},     // DFS 0
        {Model::AM5, kGranite, 0.0f, 0.0f, 80.0f, 8.0f},     // divisor 0
        {Model::SP3r2, kPinnacle, 0.0f, 0.0f, 63.75f, 0.0f}, // firmware DFS 0
        {Model::SP3r3, kPinnacle, 0.0f, 0.0f, 63.75f, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(row.model) << " " << row.signature);
        for (u32 msr : {kP0, kP1, kP2, kCofvid, kStatus}) {
            machine.SetMsr(msr, 0xFFFFFFFFu, 0xFFFFFFFFu);
        }
        for (u8 index : {0xAA, 0xA5, 0xAC, 0xBC, 0xB5}) {
            machine.SetCmos(index, 0x3F);
        }
        SetBoost(true);
        Build(row.model, row.signature);
        machine.SetPci(0, 0x18, 4, kBoostReg, 0xFFFFFFFFu);
        machine.SetUnanswered(Op::ReadMsr);
        machine.SetUnanswered(Op::ReadPciConfig);
        machine.SetUnanswered(Op::ReadIndexedByte);
        EXPECT_EQ(Bits(CurrentRatio()), Bits(row.current));
        EXPECT_EQ(Bits(SetRatio()), Bits(row.programmed));
        float max = -7.0f, min = -7.0f;
        GetCPUMaxMinRatio(&max, &min);
        EXPECT_EQ(Bits(max), Bits(row.max));
        EXPECT_EQ(Bits(min), Bits(row.min));
        machine.SetUnanswered(Op::ReadMsr, false);
        machine.SetUnanswered(Op::ReadPciConfig, false);
        machine.SetUnanswered(Op::ReadIndexedByte, false);
        CPURelease();
    }
}

// The setters build their words from zeros when the host answers no read:
// no bit of the register file's old value reaches the written halves.
TEST_F(AmdPStateExamplesTest, SettersOverUnansweredReads) {
    const struct {
        Model model;
        u32 signature;
        int op; // 0 SetCPUMutilper, 1 SetPB0Ratio, 2 SetPB1Ratio
        float ratio;
        u32 msr, low;
    } rows[] = {
        // Codes 16 and VID 0 from the zero bytes: 22 steps above P-state 0,
        // the VID code held at 0.
        {Model::FM2, kFam15h, 1, 38.0f, kP0, 22},
        {Model::AM3, kFam10h, 2, 20.0f, kP1, 24},
        {Model::AM4, kPinnacle, 0, 36.0f, kP0, 0x890},
        {Model::SP3r3, kPinnacle, 0, 36.0f, kP0, 0x890},
        {Model::SP3r2, kPinnacle, 2, 36.6f, kP1, 0x892},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(row.model) << " op " << row.op);
        machine.SetMsr(row.msr, 0xFFFFFFFFu, 0xFFFFFFFFu);
        for (u8 index : {0xAC, 0xBC, 0xCC}) {
            machine.SetCmos(index, 0x3F);
        }
        SetBoost(false);
        Build(row.model, row.signature);
        machine.SetUnanswered(Op::ReadMsr);
        machine.SetUnanswered(Op::ReadIndexedByte);
        if (row.op == 0) {
            SetCPUMutilper(row.ratio, 0, 0);
        } else {
            (row.op == 1 ? SetPB0Ratio : SetPB1Ratio)(row.ratio);
        }
        const auto writes = machine.AccessesOf(Op::WriteMsr);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front(), MsrWrite(row.msr, row.low, 0));
        machine.SetUnanswered(Op::ReadMsr, false);
        machine.SetUnanswered(Op::ReadIndexedByte, false);
        CPURelease();
    }

    // The SMN path: the read halves of each read-modify-write count as 0.
    machine.SetCmos(0xCA, 0x50);
    for (u32 a : {0x5A820u, 0x5A824u, 0x5A828u, 0x5A82Cu, 0x5A830u, 0x5A834u}) {
        machine.SetSmn(0, a, 0xFFFFFFFFu);
    }
    Build(Model::AM4, kPinnacle);
    machine.SetUnanswered(Op::ReadPciConfig);
    SetCPUMutilper(36.0f, 1, 0);
    for (u32 word : {0x5A820u, 0x5A828u, 0x5A830u}) {
        EXPECT_EQ(machine.Smn(0, word), 0xD8890u);
        EXPECT_EQ(machine.Smn(0, word + 4), 0x80000000u);
    }
    machine.SetUnanswered(Op::ReadPciConfig, false);
}

// The Zen models leave P-state 0's own setter to the neutral base body: a
// real ratio changes nothing either (P-state 0 is set by SetCPUMutilper).
TEST_F(AmdPStateExamplesTest, ZenPB0KeepsTheNeutralBody) {
    const struct {
        Model model;
        u32 signature;
    } models[] = {{Model::AM4, kPinnacle},  {Model::AM4, kRaven},   {Model::AM4, kBristol},
                  {Model::AM5, kRaphael},   {Model::AM5, kGranite}, {Model::SP3r2, kPinnacle},
                  {Model::SP3r3, kPinnacle}};
    for (const auto& m : models) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(m.model) << " " << m.signature);
        machine.SetCmos(0xCA, 0x50);
        Build(m.model, m.signature);
        for (float ratio : {36.0f, 20.0f, 63.75f}) {
            SetPB0Ratio(ratio);
        }
        EXPECT_TRUE(Seen().empty()) << machine.Dump();
        EXPECT_TRUE(Sleeps().empty());
        CPURelease();
    }
}

// A FID of 0 (or a family 1Ah word of 0) is a reserved register value, not a
// slow clock: every Zen setter refuses a ratio whose code comes out 0 and
// touches nothing, on each of its paths; the smallest ratio with a code of 1
// still writes. The divisor search never gives a FID below 120, so only 0
// reaches code 0 there.
TEST_F(AmdPStateExamplesTest, ZenSettersRefuseACodeOfZero) {
    using Setter = void (*)(float);
    const Setter multiplier = [](float r) { SetCPUMutilper(r, 0, 0); };
    const Setter multiplierAlt = [](float r) { SetCPUMutilper(r, 1, 0); };
    const Setter pb1 = [](float r) { SetPB1Ratio(r); };
    const Setter pb2 = [](float r) { SetPB2Ratio(r); };
    constexpr u32 kSmn = 0; // the written word lands in the SMN P-state words
    constexpr u32 kHigh = 0x12345678;
    // FID = ratio * 4 and the merge FID = ratio * 100 / 25 reach 1 at 0.25;
    // the family 1Ah word = ratio * 100 reaches 1 at 0.01.
    const std::vector<float> search = {0.0f, -0.0f};
    const std::vector<float> quarter = {0.0f, -0.0f, 0.2f, 0.2499f};
    const std::vector<float> hundredth = {0.0f, -0.0f, 0.005f, 0.0099f};
    const struct {
        const char* path;
        Model model;
        u32 signature;
        Setter set;
        const std::vector<float>& refused;
        float smallest; // 0: no row for the smallest code
        u32 where;      // the MSR written, or kSmn
        u32 written;    // its low half, or the SMN P-state word
    } rows[] = {
        {"AM4 search, register", Model::AM4, kPinnacle, multiplier, search, 0, 0, 0},
        {"AM4 search, SMN", Model::AM4, kPinnacle, multiplierAlt, search, 0, 0, 0},
        {"AM4 search, P-state 1", Model::AM4, kPinnacle, pb1, search, 0, 0, 0},
        {"AM4 search, P-state 2", Model::AM4, kPinnacle, pb2, search, 0, 0, 0},
        {"Raven, register", Model::AM4, kRaven, multiplier, quarter, 0.25f, kP0, 0x801},
        // VID code 0x50 from the firmware byte: 0x801 + (0x50 << 14).
        {"Raven, SMN", Model::AM4, kRaven, multiplierAlt, quarter, 0.25f, kSmn, 0xFFD40801},
        {"Raven, P-state 1", Model::AM4, kRaven, pb1, quarter, 0.25f, kP1, 0x801},
        {"Raven, P-state 2", Model::AM4, kRaven, pb2, quarter, 0.25f, kP2, 0x801},
        {"AM5 search, register", Model::AM5, kRaphael, multiplier, search, 0, 0, 0},
        {"AM5 search, SMN", Model::AM5, kRaphael, multiplierAlt, search, 0, 0, 0},
        {"AM5 search, P-state 1", Model::AM5, kRaphael, pb1, search, 0, 0, 0},
        {"AM5 search, P-state 2", Model::AM5, kRaphael, pb2, search, 0, 0, 0},
        {"family 1Ah word", Model::AM5, kGranite, multiplier, hundredth, 0.01f, kSmn, 0xFFC00001},
        {"family 1Ah word, altPath", Model::AM5, kGranite, multiplierAlt, hundredth, 0.01f, kSmn,
         0xFFC00001},
        {"Granite search, P-state 1", Model::AM5, kGranite, pb1, search, 0, 0, 0},
        {"SP3r2 ratio * 4, register", Model::SP3r2, kPinnacle, multiplier, quarter, 0.25f, kP0,
         0x801},
        {"SP3r2 ratio * 4, SMN", Model::SP3r2, kPinnacle, multiplierAlt, quarter, 0.25f, kSmn,
         0xFFD40801},
        {"SP3r2 merge, P-state 1", Model::SP3r2, kPinnacle, pb1, quarter, 0.25f, kP1, 0xFFFFC801},
        {"SP3r2 merge, P-state 2", Model::SP3r2, kPinnacle, pb2, quarter, 0.25f, kP2, 0xFFFFC801},
        {"SP3r3 merge, P-state 0", Model::SP3r3, kPinnacle, multiplier, quarter, 0.25f, kP0,
         0xFFFFC801},
        {"SP3r3 merge, altPath unused", Model::SP3r3, kPinnacle, multiplierAlt, quarter, 0.25f, kP0,
         0xFFFFC801},
        {"SP3r3 merge, P-state 1", Model::SP3r3, kPinnacle, pb1, quarter, 0.25f, kP1, 0xFFFFC801},
        {"SP3r3 merge, P-state 2", Model::SP3r3, kPinnacle, pb2, quarter, 0.25f, kP2, 0xFFFFC801},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        for (u32 msr : {kP0, kP1, kP2}) {
            machine.SetMsr(msr, 0xFFFFFFFFu, kHigh);
        }
        for (u32 word : {0x5A820u, 0x5A828u, 0x5A830u}) {
            machine.SetSmn(0, word, 0xFFFFFFFFu);
            machine.SetSmn(0, word + 4, 0);
        }
        machine.SetCmos(0xCA, 0x50);
        Build(row.model, row.signature);
        for (float ratio : row.refused) {
            SCOPED_TRACE(ratio);
            row.set(ratio);
            EXPECT_TRUE(Seen().empty()) << machine.Dump();
            EXPECT_TRUE(Sleeps().empty());
        }
        if (row.smallest != 0.0f) {
            row.set(row.smallest);
            if (row.where == kSmn) {
                for (u32 word : {0x5A820u, 0x5A828u, 0x5A830u}) {
                    EXPECT_EQ(machine.Smn(0, word), row.written) << std::hex << word;
                    EXPECT_EQ(machine.Smn(0, word + 4), 0x80000000u);
                }
                EXPECT_TRUE(Sleeps().empty());
            } else {
                EXPECT_EQ(machine.AccessesOf(Op::WriteMsr).front(),
                          MsrWrite(row.where, row.written, kHigh));
                EXPECT_EQ(Sleeps(), std::vector<std::string>{"Sleep(100)"});
            }
        }
        CPURelease();
    }
}

} // namespace
