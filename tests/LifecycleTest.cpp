// Start, release and the three lifetime states as the host sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "controller/Controller.h"
#include "controller/QuenmarApp.h"
#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

// Drives the library's exported functions against a simulated machine and operating system, and
// checks what the host gets back in each lifetime state. Before initialisation and after release,
// requests leave the caller's outputs untouched. Initialising with a null table returns 0, after
// which requests give zeros or empty text; with a table it returns 1 and a model answers. The
// state lives in globals such as g_controller, g_cpu and g_hwTable, so one test's calls build on
// each other in order, and CPURelease is what leads back to the start.
class LifecycleTest : public LibraryFixture {};

TEST_F(LifecycleTest, RequestsBeforeInitialisationLeaveOutputsUntouched) {
    u32 v = 0xDEADBEEF;
    GetCPUCoreTemp(&v);
    EXPECT_EQ(v, 0xDEADBEEF);
    u8 table[32];
    std::memset(table, 0xEE, sizeof table);
    u32 max = 7;
    GetCPUTurboRatio(&max, table);
    EXPECT_EQ(max, 7u);
    EXPECT_EQ(table[0], 0xEE);
    // An address that is not a real string serves as the marker; it is only compared as a pointer,
    // never read or freed.
    BSTR text = reinterpret_cast<BSTR>(&v);
    GetCPUInfo(&text, 1);
    EXPECT_EQ(text, reinterpret_cast<BSTR>(&v));
    u32 cores = 5, threads = 6;
    GetCPUCoreAndThread(&cores, &threads);
    EXPECT_EQ(cores, 5u);
    EXPECT_EQ(threads, 6u);
    EXPECT_TRUE(machine.Accesses().empty());
}

TEST_F(LifecycleTest, TablelessCopiesOutTheBlocksCurrentResults) {
    EXPECT_EQ(CPUInitialization(L"/dir", nullptr), 0);
    u32 v = 0xDEADBEEF;
    GetCPUCoreTemp(&v);
    EXPECT_EQ(v, 0u);
    u8 table[32];
    std::memset(table, 0xEE, sizeof table);
    u32 max = 7;
    GetCPUTurboRatio(&max, table);
    EXPECT_EQ(max, 0u);
    for (u8 b : table) {
        EXPECT_EQ(b, 0);
    }
    BSTR text = nullptr;
    GetCPUInfo(&text, 1);
    // An empty but non-null string is required here, although BSTR convention treats null and
    // empty alike.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TakeBstr(text), L"");
    // Direct reads do nothing without a model.
    u32 cores = 5, threads = 6;
    GetCPUCoreAndThread(&cores, &threads);
    EXPECT_EQ(cores, 5u);
    EXPECT_EQ(threads, 6u);
    u8 map[64];
    std::memset(map, 0xEE, sizeof map);
    GetCurrentCPUInfo(map);
    EXPECT_EQ(map[0], 0xEE);
}

TEST_F(LifecycleTest, TablelessAfterAReleaseHandsOutZeroNotTheOldModelsValues) {
    TestModel& model = InitWithTestModel();
    // Non-zero values in the number, text and table results, so that anything surviving the
    // release would show up in the zero checks below.
    model.retU32 = 61;
    model.retText = L"Old model";
    model.tableBase = 40;
    u32 v = 0;
    GetCPUCoreTemp(&v);
    EXPECT_EQ(v, 61u);
    GetCPUTurboRatio(&v, nullptr);
    BSTR text = nullptr;
    GetCPUInfo(&text, 1);
    EXPECT_EQ(TakeBstr(text), L"Old model");
    CPURelease();
    EXPECT_EQ(CPUInitialization(L"/dir", nullptr), 0);
    // Differs from both the old model's 61 and the expected 0, so an unwritten output cannot pass
    // for either.
    v = 0xFFFF;
    GetCPUCoreTemp(&v);
    EXPECT_EQ(v, 0u);
    u8 table[32];
    std::memset(table, 0xEE, sizeof table);
    v = 0xFFFF;
    GetCPUTurboRatio(&v, table);
    EXPECT_EQ(v, 0u);
    for (u8 b : table) {
        EXPECT_EQ(b, 0);
    }
    GetCPUInfo(&text, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TakeBstr(text), L"");
}

TEST_F(LifecycleTest, TablelessIsLeftOnlyThroughRelease) {
    EXPECT_EQ(CPUInitialization(L"/dir", nullptr), 0);
    // A table offered now is not adopted: the call repeats the 0 and both globals stay null until
    // a release.
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 0);
    EXPECT_EQ(g_cpu, nullptr);
    EXPECT_EQ(g_hwTable, nullptr);
    CPURelease();
    EXPECT_EQ(machine.ReleaseCount(), 0);
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_EQ(g_hwTable, machine.Table());
}

TEST_F(LifecycleTest, ASecondInitialisationKeepsTheFirstArguments) {
    // A second machine has a table of its own, so the g_hwTable check can tell which call's
    // argument was kept.
    sim::SimMachine other;
    EXPECT_EQ(CPUInitialization(L"/first", machine.Table()), 1);
    Controller* first = g_controller;
    EXPECT_EQ(CPUInitialization(L"/second", other.Table()), 1);
    // Returns 1 despite the null table, because the result reflects the state already reached;
    // from idle the same argument gives 0.
    EXPECT_EQ(CPUInitialization(L"/third", nullptr), 1);
    EXPECT_EQ(g_controller, first);
    EXPECT_EQ(g_hwTable, machine.Table());
    EXPECT_EQ(os.CallsStartingWith("FileExists").size(), 1u) << "one board lookup";
}

TEST_F(LifecycleTest, ReleaseDestroysTheModelOnceAndEndsInIdle) {
    InitWithTestModel();
    CPURelease();
    EXPECT_EQ(machine.ReleaseCount(), 1);
    EXPECT_EQ(g_controller, nullptr);
    EXPECT_EQ(g_cpu, nullptr);
    CPURelease();
    EXPECT_EQ(machine.ReleaseCount(), 1);
    u32 v = 0xDEADBEEF;
    GetCPUCoreTemp(&v);
    // Untouched rather than 0: a released library behaves like one never initialised, not like one
    // without a table.
    EXPECT_EQ(v, 0xDEADBEEF);
}

TEST_F(LifecycleTest, ReleaseBeforeAnyInitialisationDoesNothing) {
    CPURelease();
    CPURelease();
    EXPECT_TRUE(os.Calls().empty());
    EXPECT_EQ(g_controller, nullptr);
}

TEST_F(LifecycleTest, AnInitialisationAfterReleaseStartsAfresh) {
    InitWithTestModel();
    CPURelease();
    sim::SimMachine second;
    EXPECT_EQ(CPUInitialization(L"/again", second.Table()), 1);
    EXPECT_EQ(g_hwTable, second.Table());
    EXPECT_EQ(os.CallsStartingWith("FileExists").size(), 2u) << "a new board lookup";
}

// COM lives only around the board lookup's WMI read, on the thread that
// makes it: the host's thread keeps no apartment of ours between calls.
TEST_F(LifecycleTest, InitialisationLeavesNoComBehindAndReleaseMakesNoComCall) {
    os.AddFile(L"/dir/CCD_MB.xml"); // so that the lookup reads the SMBIOS table
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_EQ(os.CallsStartingWith("CoInitialize").size(), 1u);
    EXPECT_EQ(os.ComUninitializations(), 1);
    const std::vector<std::string> calls = os.Calls();
    const auto at = [&](const std::string& c) {
        // Gives the index of the first exact match; a call that was not logged gives calls.size(),
        // which is past every logged one.
        return std::find(calls.begin(), calls.end(), c) - calls.begin();
    };
    EXPECT_LT(at("CoInitialize"), at("CreateWmiLocator"));
    // COM must stay initialised until the last interface is released, so the locator goes first.
    EXPECT_GT(at("CoUninitialize"), at("Release(Locator)"));
    os.ClearCalls();
    CPURelease();
    // The prefix covers both CoInitialize and CoUninitialize.
    EXPECT_TRUE(os.CallsStartingWith("Co").empty());
    EXPECT_EQ(os.ComUninitializations(), 1);
}

TEST_F(LifecycleTest, WithoutAMapFileNoComIsTouched) {
    ASSERT_EQ(CPUInitialization(L"/dir", nullptr), 0);
    CPURelease();
    EXPECT_TRUE(os.CallsStartingWith("Co").empty());
}

TEST_F(LifecycleTest, TheHostsOwnComOnTheThreadStaysInitialised) {
    os.AddFile(L"/dir/CCD_MB.xml");
    os.CoInitialize(); // the host's own initialisation on this thread
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    CPURelease();
    // The library's S_FALSE initialisation was matched once; the host's stays.
    EXPECT_EQ(os.ComUninitializations(), 1);
    // COM counts initialisations per thread: the host makes it 1, the library 2, and its single
    // undo brings it back to 1. A second undo would have reached 0, and this call would then be a
    // first initialisation.
    EXPECT_EQ(os.CoInitialize(), platform::ComInitResult::AlreadyInitialized);
}

// A thread of another apartment kind: the WMI work runs in it as it is, and
// nothing is uninitialised.
TEST_F(LifecycleTest, ARefusedComInitialisationIsNotUndone) {
    os.AddFile(L"/dir/CCD_MB.xml");
    os.SetComResultForAllThreads(platform::ComInitResult::Refused);
    // Lets the simulated locator be created even though the initialisation on this thread was
    // refused.
    os.SetLocatorNeedsCom(false);
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_EQ(os.CallsStartingWith("CreateWmiLocator").size(), 1u);
    CPURelease();
    // A refused initialisation adds no count, so undoing it would take away one that belongs to
    // the host.
    EXPECT_EQ(os.ComUninitializations(), 0);
}

TEST_F(LifecycleTest, ReleaseFromAnotherThreadLeavesThatThreadsComAlone) {
    os.AddFile(L"/dir/CCD_MB.xml");
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    // Taken as a baseline because initialisation has already undone its own COM use; only a change
    // after this point would come from the release.
    const int uninitialisedByInit = os.ComUninitializations();
    std::thread other([&] {
        os.CoInitialize(); // the other thread's own COM
        CPURelease();
        EXPECT_EQ(os.CoInitialize(), platform::ComInitResult::AlreadyInitialized);
    });
    other.join();
    EXPECT_EQ(os.ComUninitializations(), uninitialisedByInit);
    EXPECT_EQ(machine.ReleaseCount(), 1);
}

TEST_F(LifecycleTest, TheDirectoryTextNeedNotOutliveTheCall) {
    {
        std::wstring dir = L"/transient";
        EXPECT_EQ(CPUInitialization(dir.c_str(), machine.Table()), 1);
        // Overwrites the text at the same length before the block frees it, so a pointer kept by
        // the library would no longer lead to the directory.
        dir.assign(dir.size(), L'X');
    }
    InstallModel(new TestModel(machine.Table()));
    u32 v = 0;
    GetCPUCoreTemp(&v); // no use of the directory after initialisation
    CPURelease();
    EXPECT_EQ(machine.ReleaseCount(), 1);
}

TEST_F(LifecycleTest, DirectReadsCopyTheModelsConstructorValues) {
    TestModel& model = InitWithTestModel();
    model.m_coreCount = 8;
    model.m_threadCount = 16;
    model.m_performanceCoresByDeviceId = 6;
    model.m_atomCoresByDeviceId = 8;
    model.m_performanceCores = 6;
    model.m_performanceThreads = 12;
    model.m_atomCores = 8;
    model.m_atomThreads = 8;
    // The first and last of the 64 entries are set, so a copy that stops short or is shifted
    // fails. With the 0xEE fill, map[1] also shows that zero entries are written.
    model.m_performanceCoreMap[0] = 1;
    model.m_performanceCoreMap[63] = 1;

    u32 cores = 0, threads = 0;
    // Each pointer is optional on its own here, unlike in GetHmpCPUInfo, where one null suppresses
    // all six results.
    GetCPUCoreAndThread(&cores, nullptr);
    EXPECT_EQ(cores, 8u);
    GetCPUCoreAndThread(nullptr, &threads);
    EXPECT_EQ(threads, 16u);

    u8 map[64];
    std::memset(map, 0xEE, sizeof map);
    GetCurrentCPUInfo(map);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[1], 0);
    EXPECT_EQ(map[63], 1);
    GetCurrentCPUInfo(nullptr);

    u32 v[6] = {0, 0, 0, 0, 0, 0};
    GetHmpCPUInfo(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // The expected order is that of the assignments above: the two device-id counts, then cores
    // and threads of the performance kind, then of the atom kind.
    EXPECT_EQ(std::vector<u32>(v, v + 6), (std::vector<u32>{6, 8, 6, 12, 8, 8}));
    EXPECT_TRUE(model.calls.empty()) << "direct reads run no operation";
}

TEST_F(LifecycleTest, HmpInfoWithAnyNullPointerWritesNone) {
    TestModel& model = InitWithTestModel();
    model.m_atomThreads = 9;
    // Puts the null in each position in turn. With missing at 5 the first five pointers are valid
    // and must still keep 77, so all six have to be checked before the first write.
    for (int missing = 0; missing < 6; ++missing) {
        u32 v[6] = {77, 77, 77, 77, 77, 77};
        u32* p[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
        p[missing] = nullptr;
        GetHmpCPUInfo(p[0], p[1], p[2], p[3], p[4], p[5]);
        for (u32 x : v) {
            EXPECT_EQ(x, 77u) << "pointer " << missing << " null";
        }
    }
}

// Uses no fixture, since the application object is a global that exists before any test runs. The
// g_controller check also relies on earlier tests having left the library released.
TEST(ApplicationObject, IsConstructedAndStartedAtLoad) {
    EXPECT_EQ(platform::CWinApp::Current(), &g_app);
    EXPECT_TRUE(g_app.Started());
    EXPECT_EQ(g_app.AppName(), nullptr);
    ASSERT_NE(g_app.CommandLine(), nullptr);
    EXPECT_EQ(std::wstring(g_app.CommandLine()), L"");
    EXPECT_EQ(g_app.InitInstance(), 1);
    ASSERT_NE(g_app.GetMessageMap(), nullptr);
    EXPECT_EQ(g_app.GetMessageMap()->base, platform::CWinApp::WinAppMessageMap());
    EXPECT_EQ(g_controller, nullptr) << "loading does nothing of the library's own";
}

} // namespace

namespace {

// Allocation failures must end inside the exported functions: an exception that escaped to the
// caller would fail these tests.
class AllocationFailureTest : public LibraryFixture {};

TEST_F(AllocationFailureTest, AFailedInitialisationLeavesTheLibraryIdle) {
    // Inside the board lookup's WMI read, with COM initialised for it.
    os.AddFile(L"/dir/CCD_MB.xml");
    os.ThrowBadAllocOn("CreateWmiLocator");
    // The 0 alone does not show an idle library, since the state without a table returns it too.
    // The later call returning 1 does, because that state would keep answering 0.
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 0);
    EXPECT_EQ(g_controller, nullptr);
    EXPECT_EQ(g_cpu, nullptr);
    EXPECT_EQ(os.ComUninitializations(), 1) << "COM was undone on the way out";
    // Nothing is left half-done: the next initialisation works.
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_NE(g_controller, nullptr);
    CPURelease();
}

TEST_F(AllocationFailureTest, AFailedRequestEndsWithoutHoldingTheLock) {
    TestModel& model = InitWithTestModel();
    model.retU32 = 5;
    // Only the next operation throws. The first request must leave the marker in v, and the
    // second, which needs the lock again, must deliver 5.
    model.throwNext = true;
    u32 v = 0xDEADBEEF;
    GetCPUCoreTemp(&v);
    EXPECT_EQ(v, 0xDEADBEEF);
    GetCPUCoreTemp(&v);
    EXPECT_EQ(v, 5u);
}

} // namespace
