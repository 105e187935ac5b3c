// Every request export: what it stores, which operation it runs with which
// arguments, and what it copies out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "amd/AM4APU.h"
#include "controller/Controller.h"
#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

// The parameter fields a request is expected to leave in g_commandBlock. The test fills those
// fields with other values first, so a default of 0 here claims that the request wrote a 0, not
// that it left the field alone. Designated initialisers must follow the declaration order, which
// is why byteArg1 comes before floatArg in the cases.
struct Stored {
    u32 infoItem = 13; // what every request but GetCPUInfo stores
    u32 arg1 = 0;
    u8 byteArg1 = 0;
    u32 arg2 = 0;
    u32 arg3 = 0;
    float floatArg = 0.0f;
    u8 byteArg2 = 0;
    u32 arg4 = 0;
    u32 arg5 = 0;
    u32 arg6 = 0;
};

// What the model answers with (set before the request).
void Script(TestModel& m) {
    m.retU32 = 0x11223344;
    // Has a fraction so that truncation shows: the float requests must hand out 37.9 unchanged,
    // while GetCPUPerCoreRatio must hand out 37.
    m.retFloat = 37.9f;
    m.retDouble = 99.75;
    m.retBool = true;
    m.retText = L"Quenmar";
    // Three different values, so a request that swaps its out-parameters fails; GetPowerLimit must
    // give 101, 202 and 303 in that order.
    m.out1 = 101;
    m.out2 = 202;
    m.out3 = 303;
    m.outF1 = 48.0f;
    m.outF2 = 8.0f;
    m.tableBase = 40;
}

// One row of the table: the request to make and what must be seen afterwards. The two functions
// are only stored when the table is built and run later in the loop, so they work on the g_
// globals below, which the loop resets between building and calling.
struct Case {
    const char* name;
    u32 code;
    std::function<void()> request;
    const char* call; // the one operation expected, "" for none
    Stored stored;
    std::function<void()> checkOut; // checks the out-parameters after the request
};

// Out-parameter storage, poisoned before each case.
u32 g_u1, g_u2, g_u3;
float g_f1, g_f2;
double g_d;
u8 g_b;
u8 g_table[32];
BSTR g_text;

// Gives the out-parameters values that no scripted answer equals, so both a missing write and an
// unwanted write show. It touches just the caller's side; g_commandBlock keeps its results, which
// the tests for stale results rely on. g_text is overwritten, not freed, so a check has to take
// the string before the next call.
void Poison() {
    g_u1 = g_u2 = g_u3 = 0xDEADBEEF;
    g_f1 = g_f2 = -1.0f;
    g_d = -1.0;
    g_b = 0xEE;
    std::memset(g_table, 0xEE, sizeof g_table);
    g_text = nullptr;
}

// The cast keeps the expected value within a byte, so a base above 224 would wrap past 255 to 0.
// With base 40 the bytes run from 40 to 71.
void ExpectTable(u8 base) {
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(g_table[i], static_cast<u8>(base + i)) << "byte " << i;
    }
}

// Serves as the check of requests that return nothing, and holds only if Poison ran just before
// the request. For the table, the first and last bytes stand for the 32. The floats can be
// compared exactly because -1 has an exact binary form.
void ExpectUntouched() {
    EXPECT_EQ(g_u1, 0xDEADBEEF);
    EXPECT_EQ(g_u2, 0xDEADBEEF);
    EXPECT_EQ(g_u3, 0xDEADBEEF);
    EXPECT_EQ(g_f1, -1.0f);
    EXPECT_EQ(g_f2, -1.0f);
    EXPECT_EQ(g_d, -1.0);
    EXPECT_EQ(g_b, 0xEE);
    EXPECT_EQ(g_table[0], 0xEE);
    EXPECT_EQ(g_table[31], 0xEE);
    EXPECT_EQ(g_text, nullptr);
}

// The call text shows arguments in decimal, so 0x4B0 appears as 1200 and 0xFFFF00FF as 4294902015.
// The stored part names just the fields that differ from the defaults; SetCPUTurboRatio(-1, 52),
// for instance, must leave 0xFFFFFFFF in arg1, because the field is unsigned, and 52 in byteArg1.
// A new row raises the test's final total of codes unless its code already has a row.
std::vector<Case> Cases() {
    return {
        {"GetCPUInfo",
         CMD_GET_CPU_INFO,
         [] { GetCPUInfo(&g_text, 7); },
         "GetCPUInfo(7)",
         {.infoItem = 7},
         [] { EXPECT_EQ(TakeBstr(g_text), L"Quenmar"); }},
        {"GetCPUTurboRatio",
         CMD_GET_CPU_TURBO_RATIO,
         [] { GetCPUTurboRatio(&g_u1, g_table); },
         "GetCPUTurboRatio()",
         {},
         [] {
             EXPECT_EQ(g_u1, 0x11223344u);
             ExpectTable(40);
         }},
        {"GetCPUMaxMinRatio",
         CMD_GET_CPU_MAX_MIN_RATIO,
         [] { GetCPUMaxMinRatio(&g_f1, &g_f2); },
         "GetCPUMaxMinRatio()",
         {},
         [] {
             EXPECT_EQ(g_f1, 48.0f);
             EXPECT_EQ(g_f2, 8.0f);
         }},
        {"SetCPUTurboRatio",
         CMD_SET_CPU_TURBO_RATIO,
         [] { SetCPUTurboRatio(-1, 52); },
         "SetCPUTurboRatio(-1,52)",
         {.arg1 = 0xFFFFFFFF, .byteArg1 = 52},
         ExpectUntouched},
        {"GetCPUMutilper",
         CMD_GET_CPU_MUTILPER,
         [] { GetCPUMutilper(&g_f1); },
         "GetCPUMutilper()",
         {},
         [] { EXPECT_EQ(g_f1, 37.9f); }},
        {"GetRingMutilper",
         CMD_GET_RING_MUTILPER,
         [] { GetRingMutilper(&g_f1); },
         "GetRingMutilper()",
         {},
         [] { EXPECT_EQ(g_f1, 37.9f); }},
        {"GetRingsetMutilper",
         CMD_GET_RINGSET_MUTILPER,
         [] { GetRingsetMutilper(&g_f1); },
         "GetRingsetMutilper()",
         {},
         [] { EXPECT_EQ(g_f1, 37.9f); }},
        {"GetMailBoxData",
         CMD_GET_MAILBOX_DATA,
         [] { GetMailBoxData(0x10, 2, 1, &g_u1); },
         "GetMailBoxData(16,2,1)",
         {.arg1 = 0x10, .arg2 = 2, .byteArg2 = 1},
         [] { EXPECT_EQ(g_u1, 101u); }},
        {"GetMailBoxOffsetData",
         CMD_GET_MAILBOX_OFFSET_DATA,
         [] { GetMailBoxOffsetData(3, &g_u1); },
         "GetMailBoxOffsetData(3)",
         {.arg2 = 3},
         [] { EXPECT_EQ(g_u1, 101u); }},
        {"GetCPUCoreTemp",
         CMD_GET_CPU_CORE_TEMP,
         [] { GetCPUCoreTemp(&g_u1); },
         "GetCPUCoreTemp()",
         {},
         [] { EXPECT_EQ(g_u1, 0x11223344u); }},
        {"GetCPUCoreTempTjmax",
         CMD_GET_CPU_CORE_TEMP_TJMAX,
         [] { GetCPUCoreTempTjmax(&g_u1); },
         "GetCPUCoreTempTjmax()",
         {},
         [] { EXPECT_EQ(g_u1, 0x11223344u); }},
        {"SetCPUMutilper",
         CMD_SET_CPU_MUTILPER,
         [] { SetCPUMutilper(45.0f, 1, 0); },
         "SetCPUMutilper(45,1,0)",
         {.floatArg = 45.0f, .byteArg2 = 1},
         ExpectUntouched},
        {"SetCPUMutilper maxRatio",
         CMD_SET_CPU_MUTILPER,
         [] { SetCPUMutilper(40.5f, 0, 1); },
         "SetCPUMutilper(40.5,0,1)",
         {.byteArg1 = 1, .floatArg = 40.5f},
         ExpectUntouched},
        {"SetRingMutilper",
         CMD_SET_RING_MUTILPER,
         [] { SetRingMutilper(33.0f); },
         "SetRingMutilper(33)",
         {.floatArg = 33.0f},
         ExpectUntouched},
        {"ChangPSate", CMD_CHANG_PSATE, [] { ChangPSate(); }, "ChangPSate()", {}, ExpectUntouched},
        {"SetPB0Ratio",
         CMD_SET_PB0_RATIO,
         [] { SetPB0Ratio(36.25f); },
         "SetPB0Ratio(36.25)",
         {.floatArg = 36.25f},
         ExpectUntouched},
        {"SetPB1Ratio",
         CMD_SET_PB1_RATIO,
         [] { SetPB1Ratio(-1.0f); },
         "SetPB1Ratio(-1)",
         {.floatArg = -1.0f},
         ExpectUntouched},
        {"SetPB2Ratio",
         CMD_SET_PB2_RATIO,
         [] { SetPB2Ratio(8.0f); },
         "SetPB2Ratio(8)",
         {.floatArg = 8.0f},
         ExpectUntouched},
        {"SetMailBoxData",
         CMD_SET_MAILBOX_DATA,
         [] { SetMailBoxData(0x11, 1, 0x4B0, 0); },
         "SetMailBoxData(17,1,1200,0)",
         {.arg1 = 0x11, .arg2 = 1, .arg4 = 0x4B0},
         ExpectUntouched},
        {"SetMailBoxOffsetData",
         CMD_SET_MAILBOX_OFFSET_DATA,
         [] { SetMailBoxOffsetData(2, 0x7E0); },
         "SetMailBoxOffsetData(2,2016)",
         {.arg2 = 2, .arg4 = 0x7E0},
         ExpectUntouched},
        {"GetCPUsetMutilper",
         CMD_GET_CPU_SET_MUTILPER,
         [] { GetCPUsetMutilper(&g_f1); },
         "GetCPUsetMutilper()",
         {},
         [] { EXPECT_EQ(g_f1, 37.9f); }},
        {"SetCPUEIST",
         CMD_SET_CPU_EIST,
         [] { SetCPUEIST(1); },
         "SetCPUEIST(1)",
         {.byteArg2 = 1},
         ExpectUntouched},
        {"SetCPUTurboBoost",
         CMD_SET_CPU_TURBO_BOOST,
         [] { SetCPUTurboBoost(0xA5); },
         "SetCPUTurboBoost(165)",
         {.byteArg2 = 0xA5},
         ExpectUntouched},
        {"GetCoreClock",
         CMD_GET_CORE_CLOCK,
         [] { GetCoreClock(&g_d); },
         "GetCoreClock()",
         {},
         [] { EXPECT_EQ(g_d, 99.75); }},
        {"AMD_READ_SMU",
         CMD_AMD_READ_SMU,
         [] { AMD_READ_SMU(&g_u1, 0x5A000, 7); },
         "ReadSMU(368640,7)",
         {.arg1 = 7, .arg4 = 0x5A000},
         [] { EXPECT_EQ(g_u1, 0x11223344u); }},
        {"AMD_WRITE_SMU",
         CMD_AMD_WRITE_SMU,
         [] { AMD_WRITE_SMU(0x5A000, 0xFFFF00FF, 0x1200); },
         "WriteSMU(368640,4294902015,4608)",
         {.arg4 = 0x5A000, .arg5 = 0xFFFF00FF, .arg6 = 0x1200},
         ExpectUntouched},
        {"GetAPUFrequency",
         CMD_GET_APU_FREQUENCY,
         [] { GetAPUFrequency(&g_f1); },
         "GetAPUFrequency()",
         {},
         [] { EXPECT_EQ(g_f1, 37.9f); }},
        {"GetCoreNum",
         CMD_GET_CORE_NUM,
         [] { GetCoreNum(&g_u1); },
         "GetCoreNum()",
         {},
         [] { EXPECT_EQ(g_u1, 0x11223344u); }},
        {"bAM3Plus",
         CMD_B_AM3_PLUS,
         [] { bAM3Plus(&g_b); },
         "bAM3Plus()",
         {},
         [] { EXPECT_EQ(g_b, 1); }},
        {"GetTDP",
         CMD_GET_TDP,
         [] { GetTDP(&g_u1); },
         "GetTDP()",
         {},
         [] { EXPECT_EQ(g_u1, 0x11223344u); }},
        {"GetPowerLimit",
         CMD_GET_POWER_LIMIT,
         [] { GetPowerLimit(&g_u1, &g_u2, &g_u3); },
         "GetPowerLimit()",
         {},
         [] {
             EXPECT_EQ(g_u1, 101u);
             EXPECT_EQ(g_u2, 202u);
             EXPECT_EQ(g_u3, 303u);
         }},
        {"SetPowerLimit",
         CMD_SET_POWER_LIMIT,
         [] { SetPowerLimit(253, 125, 56); },
         "SetPowerLimit(253,125,56)",
         {.arg1 = 253, .arg2 = 125, .arg3 = 56},
         ExpectUntouched},
        {"GetCurrentLimit",
         CMD_GET_CURRENT_LIMIT,
         [] { GetCurrentLimit(&g_u1); },
         "GetCurrentLimit()",
         {},
         [] { EXPECT_EQ(g_u1, 101u); }},
        {"SetCurrentLimit",
         CMD_SET_CURRENT_LIMIT,
         [] { SetCurrentLimit(307); },
         "SetCurrentLimit(307)",
         {.arg1 = 307},
         ExpectUntouched},
        {"GetTVBFreqClip",
         CMD_GET_TVB_FREQ_CLIP,
         [] { GetTVBFreqClip(&g_u1); },
         "GetTVBFreqClip()",
         {},
         [] { EXPECT_EQ(g_u1, 101u); }},
        {"SetTVBFreqClip",
         CMD_SET_TVB_FREQ_CLIP,
         [] { SetTVBFreqClip(1); },
         "SetTVBFreqClip(1)",
         {.arg1 = 1},
         ExpectUntouched},
        {"GetCPUPerCoreRatio",
         CMD_GET_CPU_PER_CORE_RATIO,
         [] { GetCPUPerCoreRatio(&g_u1); },
         "GetCPUPerCoreRatio()",
         {},
         [] { EXPECT_EQ(g_u1, 37u); }},
        {"SetCPUAtomTurboRatio",
         CMD_SET_CPU_ATOM_TURBO_RATIO,
         [] { SetCPUAtomTurboRatio(3, 44); },
         "SetCPUAtomTurboRatio(3,44)",
         {.arg1 = 3, .byteArg1 = 44},
         ExpectUntouched},
        {"GetAtomTurboRatio",
         CMD_GET_ATOM_TURBO_RATIO,
         [] { GetAtomTurboRatio(g_table); },
         "GetAtomTurboRatio()",
         {},
         [] { ExpectTable(40); }},
        {"bX3DCPU",
         CMD_B_X3D_CPU,
         [] { bX3DCPU(&g_b); },
         "bX3DCPU()",
         {},
         [] { EXPECT_EQ(g_b, 1); }},
    };
}

class CommandTableTest : public LibraryFixture {};

// One model serves the whole loop, so each round first resets what the last one left: the
// parameter fields, the recorded calls, the scripted answers and the out-parameters. Only then
// does the request run, and the checks go from the command code over the call to the stored fields
// and the copied results.
TEST_F(CommandTableTest, EveryRequestStoresRunsAndCopiesOut) {
    TestModel& model = InitWithTestModel();
    std::vector<Case> cases = Cases();
    // A set, because two rows share CMD_SET_CPU_MUTILPER: 40 rows give 39 codes.
    std::set<u32> codes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codes.insert(c.code);
        // Poison the parameter fields so that a field left unwritten shows.
        g_commandBlock.arg1 = g_commandBlock.arg2 = g_commandBlock.arg3 = 0xA5A5A5A5;
        g_commandBlock.arg4 = g_commandBlock.arg5 = g_commandBlock.arg6 = 0xA5A5A5A5;
        g_commandBlock.byteArg1 = g_commandBlock.byteArg2 = 0xA5;
        g_commandBlock.floatArg = 1234.5f;
        // Requests other than GetCPUInfo must replace this with 13, so leaving the item untouched
        // fails as well.
        g_commandBlock.infoItem = 0xA5A5A5A5;
        model.calls.clear();
        Script(model);
        Poison();

        c.request();

        EXPECT_EQ(g_controller->m_command, c.code);
        // Has to be fatal: with no call recorded, calls[0] on the next line would read past the
        // end of the vector. It ends the whole test, so later rows do not run.
        ASSERT_EQ(model.calls.size(), 1u);
        EXPECT_EQ(model.calls[0], c.call);
        const CommandBlock& b = g_commandBlock;
        EXPECT_EQ(b.infoItem, c.stored.infoItem);
        EXPECT_EQ(b.arg1, c.stored.arg1);
        EXPECT_EQ(b.byteArg1, c.stored.byteArg1);
        EXPECT_EQ(b.arg2, c.stored.arg2);
        EXPECT_EQ(b.arg3, c.stored.arg3);
        EXPECT_EQ(b.floatArg, c.stored.floatArg);
        EXPECT_EQ(b.byteArg2, c.stored.byteArg2);
        EXPECT_EQ(b.arg4, c.stored.arg4);
        EXPECT_EQ(b.arg5, c.stored.arg5);
        EXPECT_EQ(b.arg6, c.stored.arg6);
        c.checkOut();
    }
    // The number drops when a command loses its last row, while an extra row for a known command
    // leaves it as it is.
    EXPECT_EQ(codes.size(), 39u) << "every command code has a case";
}

// Pins the edges of the step from float to integer: 37.9 gives 37, 0.99 gives 0 and -2.5 gives -2,
// which reads as 0xFFFFFFFE in the unsigned result. 1e20 stops at 0x7FFFFFFF and NaN gives 0; a
// bare C++ cast would leave both of these undefined.
TEST_F(CommandTableTest, PerCoreRatioTruncatesTowardZero) {
    TestModel& model = InitWithTestModel();
    struct {
        float in;
        u32 out;
    } rows[] = {{37.0f, 37},         {37.9f, 37},
                {0.99f, 0},          {-2.5f, static_cast<u32>(-2)},
                {1e20f, 0x7FFFFFFF}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& row : rows) {
        model.retFloat = row.in;
        u32 value = 0xDEADBEEF;
        GetCPUPerCoreRatio(&value);
        EXPECT_EQ(value, row.out) << row.in;
    }
}

// Null means that the caller does not want that result. The operation must still run, and the list
// below also fixes the order and that each one ran once.
TEST_F(CommandTableTest, NullOutPointersRunTheOperationAndWriteNothing) {
    TestModel& model = InitWithTestModel();
    Script(model);
    GetCPUInfo(nullptr, 1);
    GetCPUCoreTemp(nullptr);
    GetPowerLimit(nullptr, nullptr, nullptr);
    GetCPUMaxMinRatio(nullptr, nullptr);
    GetCoreClock(nullptr);
    bX3DCPU(nullptr);
    GetCPUTurboRatio(nullptr, nullptr);
    GetAtomTurboRatio(nullptr);
    EXPECT_EQ(model.calls,
              (std::vector<std::string>{"GetCPUInfo(1)", "GetCPUCoreTemp()", "GetPowerLimit()",
                                        "GetCPUMaxMinRatio()", "GetCoreClock()", "bX3DCPU()",
                                        "GetCPUTurboRatio()", "GetAtomTurboRatio()"}));
    // The text request still gets a string from the model, so this checks that no BSTR stays
    // allocated when there is nowhere to hand it.
    EXPECT_EQ(os.LiveBstrs(), 0);
}

// The two outputs are independent: a missing place for the maximum must not stop the copy of the
// 32 bytes. With base 30 the last byte is 30 + 31 = 61.
TEST_F(CommandTableTest, TurboTableWithNullMaximumStillFillsTheBuffer) {
    TestModel& model = InitWithTestModel();
    model.tableBase = 30;
    u8 table[32] = {};
    GetCPUTurboRatio(nullptr, table);
    EXPECT_EQ(table[0], 30);
    EXPECT_EQ(table[31], 61);
}

TEST_F(CommandTableTest, TableBytesTheModelDoesNotFillGoOutAsZero) {
    TestModel& model = InitWithTestModel();
    u8 table[32];
    u8 atom[32];
    // A full table first, then a model that fills only 8 bytes: bytes 8..31
    // are zero, not what the first request left.
    model.tableBase = 1;
    GetCPUTurboRatio(nullptr, table);
    GetAtomTurboRatio(atom);
    // The caller's buffers must not be zero already, or the zeros expected below could be ones the
    // request did not write.
    std::memset(table, 0xEE, sizeof table);
    std::memset(atom, 0xEE, sizeof atom);
    model.tableBytes = 8;
    model.tableBase = 90;
    GetCPUTurboRatio(nullptr, table);
    GetAtomTurboRatio(atom);
    for (int i = 0; i < 32; ++i) {
        // Byte 7 is the last from the model, 90 + 7 = 97. Byte 8 would be 1 + 8 = 9 if the first
        // request's table were still there.
        EXPECT_EQ(table[i], i < 8 ? 90 + i : 0) << "byte " << i;
        EXPECT_EQ(atom[i], i < 8 ? 90 + i : 0) << "atom byte " << i;
    }
}

TEST_F(CommandTableTest, InfoTextOutOfRangeIsAnEmptyBstrNotNull) {
    InitWithTestModel();
    // The base model gives these four items an empty text, so the test is about how an empty text
    // is handed out rather than about which items exist.
    InstallModel(new BaseModel(machine.Table()));
    for (int item : {13, -1, 1, 12}) {
        BSTR text = nullptr;
        GetCPUInfo(&text, item);
        // Checked before the length because SysStringLen also returns 0 for a null BSTR, so the
        // length alone could not tell the two apart.
        ASSERT_NE(text, nullptr) << item;
        EXPECT_EQ(SysStringLen(text), 0u);
        TakeBstr(text);
    }
}

// Each row: a request that leaves some result alone on the model at hand,
// after an earlier request that wrote that result; what it hands out is 0.
TEST_F(CommandTableTest, ResultsTheOperationLeavesAloneGoOutAsZero) {
    // Must exist before the models are built: the base constructor opens this mutex and does not
    // create it, and the mailbox rows below need a lock whose wait can time out.
    os.CreateMutex(fake::kMutexName);
    InitWithTestModel();
    // Puts a known value into the command block by way of a real request, so that a later request
    // that writes nothing has something stale to hand out. It installs a model of its own, so a
    // row has to install the model under test after it.
    const auto smuReadLeaves = [&](u32 value) {
        auto* prior = new TestModel(machine.Table());
        prior->retU32 = value;
        InstallModel(prior);
        u32 smu = 0;
        AMD_READ_SMU(&smu, 0x100, 0);
        ASSERT_EQ(smu, value);
    };
    struct Row {
        const char* name;
        std::function<void()> before; // the earlier request and the model
        std::function<void()> request;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"power limit on an AMD model, after a temperature",
         [&] {
             InstallModel(new AM4APU(machine.Table()));
             // The 45 placed from bit 16 up is what the temperature request must hand out, and it
             // is this 45 that must not reappear as a power limit.
             machine.SetMsr(0x19C, 45 << 16, 0);
             u32 t = 0;
             GetCPUCoreTemp(&t);
             ASSERT_EQ(t, 45u);
         },
         [] { GetPowerLimit(&g_u1, &g_u2, &g_u3); },
         [] {
             EXPECT_EQ(g_u1, 0u);
             EXPECT_EQ(g_u2, 0u);
             EXPECT_EQ(g_u3, 0u);
         }},
        {"mailbox data whose lock wait timed out, after an SMU read",
         [&] {
             smuReadLeaves(0x5A5A);
             InstallModel(new BaseModel(machine.Table()));
             os.ScriptWaits({platform::WaitResult::Timeout, platform::WaitResult::Timeout});
         },
         [] { GetMailBoxData(0x10, 0, 1, &g_u1); }, [] { EXPECT_EQ(g_u1, 0u); }},
        {"offset data whose lock wait timed out, after an SMU read",
         [&] {
             smuReadLeaves(0x5A5A);
             InstallModel(new BaseModel(machine.Table()));
             os.ScriptWaits({platform::WaitResult::Timeout, platform::WaitResult::Timeout});
         },
         [] { GetMailBoxOffsetData(0, &g_u1); }, [] { EXPECT_EQ(g_u1, 0u); }},
        {"a neutral float body, after a ratio",
         [&] {
             auto* prior = new TestModel(machine.Table());
             prior->outF1 = 48.0f;
             InstallModel(prior);
             float max = 0, min = 0;
             GetCPUMaxMinRatio(&max, &min);
             ASSERT_EQ(max, 48.0f);
             InstallModel(new BaseModel(machine.Table()));
         },
         [] { GetAPUFrequency(&g_f1); }, [] { EXPECT_EQ(g_f1, 0.0f); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        // After the preparation and before the request: the expected 0 must come from the request,
        // since the variables now hold other values, while the block still has the earlier result.
        Poison();
        row.request();
        row.check();
    }
}

// Without a model no operation runs, so every result goes out as 0 (an empty
// text, zero tables), whatever the block held before the request.
TEST_F(CommandTableTest, TablelessRequestsHandOutZero) {
    EXPECT_EQ(CPUInitialization(L"/dir", nullptr), 0);
    CommandBlock& b = g_commandBlock;
    // Fills the result fields with non-zero values. The tables hold 100 to 131 and 200 to 231, so
    // they meet neither 0 nor the 0xEE (238) that Poison writes.
    const auto fill = [&] {
        b.result1 = 11;
        b.result2 = 22;
        b.result3 = 33;
        b.result4 = 44;
        b.floatResult1 = 5.5f;
        b.floatResult2 = 6.5f;
        b.doubleResult = 7.25;
        b.byteResult = 0x81;
        for (int i = 0; i < 32; ++i) {
            b.turboRatios[i] = static_cast<u8>(100 + i);
            b.atomTurboRatios[i] = static_cast<u8>(200 + i);
        }
        b.infoText = L"Core i9";
    };
    const auto tableIsZero = [] {
        for (u8 v : g_table) {
            EXPECT_EQ(v, 0);
        }
    };
    const auto u1IsZero = [] { EXPECT_EQ(g_u1, 0u); };
    const auto f1IsZero = [] { EXPECT_EQ(g_f1, 0.0f); };

    struct Row {
        const char* name;
        std::function<void()> request;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"GetCPUInfo", [] { GetCPUInfo(&g_text, 1); },
         [] {
             // A null here would mean that the request wrote nothing, since Poison left it null.
             ASSERT_NE(g_text, nullptr);
             EXPECT_EQ(TakeBstr(g_text), L"");
         }},
        {"GetCPUTurboRatio", [] { GetCPUTurboRatio(&g_u1, g_table); },
         [&] {
             EXPECT_EQ(g_u1, 0u);
             tableIsZero();
         }},
        {"GetCPUMaxMinRatio", [] { GetCPUMaxMinRatio(&g_f1, &g_f2); },
         [] {
             EXPECT_EQ(g_f1, 0.0f);
             EXPECT_EQ(g_f2, 0.0f);
         }},
        {"GetCPUMutilper", [] { GetCPUMutilper(&g_f1); }, f1IsZero},
        {"GetRingsetMutilper", [] { GetRingsetMutilper(&g_f1); }, f1IsZero},
        {"GetMailBoxData", [] { GetMailBoxData(1, 2, 0, &g_u1); }, u1IsZero},
        {"GetMailBoxOffsetData", [] { GetMailBoxOffsetData(1, &g_u1); }, u1IsZero},
        {"GetCPUCoreTemp", [] { GetCPUCoreTemp(&g_u1); }, u1IsZero},
        {"GetCoreClock", [] { GetCoreClock(&g_d); }, [] { EXPECT_EQ(g_d, 0.0); }},
        {"AMD_READ_SMU", [] { AMD_READ_SMU(&g_u1, 0x100, 0); }, u1IsZero},
        {"bAM3Plus", [] { bAM3Plus(&g_b); }, [] { EXPECT_EQ(g_b, 0); }},
        {"GetPowerLimit", [] { GetPowerLimit(&g_u1, &g_u2, &g_u3); },
         [] {
             EXPECT_EQ(g_u1, 0u);
             EXPECT_EQ(g_u2, 0u);
             EXPECT_EQ(g_u3, 0u);
         }},
        {"GetCPUPerCoreRatio", [] { GetCPUPerCoreRatio(&g_u1); }, u1IsZero},
        {"GetAtomTurboRatio", [] { GetAtomTurboRatio(g_table); }, tableIsZero},
        {"bX3DCPU", [] { bX3DCPU(&g_b); }, [] { EXPECT_EQ(g_b, 0); }},
        {"SetPowerLimit copies nothing", [] { SetPowerLimit(1, 2, 3); }, ExpectUntouched},
        {"ChangPSate copies nothing", [] { ChangPSate(); }, ExpectUntouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Needed for each row: the request before may have zeroed the fields, and the next row
        // would then pass on those zeros.
        fill();
        Poison();
        row.request();
        row.check();
    }
}

// Sets the code directly, past the exports, to reach values that have no operation: 40 and 0 must
// both run nothing. The empty list also requires that initialisation makes no call on the model.
TEST_F(CommandTableTest, AnUnknownCommandCallsNothing) {
    TestModel& model = InitWithTestModel();
    g_controller->m_command = 40;
    g_controller->DispatchCommand();
    g_controller->m_command = 0;
    g_controller->DispatchCommand();
    EXPECT_TRUE(model.calls.empty());
}

} // namespace
