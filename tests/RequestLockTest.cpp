// The request lock: calls from a table function, and requests from several
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "controller/Controller.h"
#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

class RequestLockTest : public LibraryFixture {};

// A model whose core temperature comes from the host's table, so that a
// table function runs inside the request.
class TableReadingModel : public TestModel {
public:
    using TestModel::TestModel;
    u32 GetCPUCoreTemp() override {
        u32 lo = 0, hi = 0;
        m_hwTable->ReadMsr(0x19C, &lo, &hi);
        return lo;
    }
    void SetPowerLimit(int pl2, int pl1, int window) override {
        // Hold the request for a while with the parameters in the block, so
        // that an interleaved request would show.
        for (int i = 0; i < 200; ++i) {
            u32 lo = 0, hi = 0;
            m_hwTable->ReadMsr(0x610, &lo, &hi);
        }
        m_lastPowerLimit = static_cast<u32>(pl2 + pl1 + window);
        m_sawBlock = g_commandBlock.arg1 == static_cast<u32>(pl2) &&
                     g_commandBlock.arg2 == static_cast<u32>(pl1) &&
                     g_commandBlock.arg3 == static_cast<u32>(window);
    }
    u32 m_lastPowerLimit = 0;
    bool m_sawBlock = true;
};

TEST_F(RequestLockTest, ACallFromATableFunctionHasNoEffectAndDoesNotDeadlock) {
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    auto* model = new TableReadingModel(machine.Table());
    InstallModel(model);
    machine.SetMsr(0x19C, 42, 0);
    u32 inner = 0xDEADBEEF;
    u8 innerInit = 0xEE;
    int hookCalls = 0;
    machine.SetHook([&](const sim::Access&) {
        if (hookCalls++ > 0) {
            return;
        }
        GetCPUCoreTemp(&inner);
        SetCPUEIST(1);
        CPURelease();
        innerInit = CPUInitialization(L"/other", nullptr);
    });
    u32 outer = 0;
    GetCPUCoreTemp(&outer);
    EXPECT_EQ(outer, 42u);
    EXPECT_EQ(inner, 0xDEADBEEF);
    EXPECT_EQ(innerInit, 0);
    EXPECT_NE(g_controller, nullptr) << "the inner CPURelease had no effect";
    EXPECT_EQ(g_controller->m_command, CMD_GET_CPU_CORE_TEMP);
    EXPECT_TRUE(model->calls.empty());
    // The lock was given back: a later request runs normally.
    machine.SetHook(nullptr);
    machine.SetMsr(0x19C, 43, 0);
    GetCPUCoreTemp(&outer);
    EXPECT_EQ(outer, 43u);
}

// Every one of the 44 exports, called from inside a table function, is turned
// away: an export that did not take the request lock would store its command
// or parameters, run an operation or write an output here.
TEST_F(RequestLockTest, EveryExportCalledFromATableFunctionHasNoEffect) {
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    auto* model = new TableReadingModel(machine.Table());
    InstallModel(model);
    model->m_coreCount = 8;
    model->m_threadCount = 16;
    model->m_atomThreads = 4;
    model->m_performanceCoreMap[0] = 1;
    model->retU32 = 7;
    machine.SetMsr(0x19C, 42, 0);

    u32 u[6];
    float f[2];
    double d = -1.0;
    u8 b = 0xEE;
    u8 table[64];
    BSTR text = nullptr;
    std::fill(std::begin(u), std::end(u), 0xDEADBEEF);
    std::fill(std::begin(f), std::end(f), -1.0f);
    std::fill(std::begin(table), std::end(table), u8{0xEE});
    u8 innerInit = 0xEE;
    bool inside = false;
    machine.SetHook([&](const sim::Access&) {
        if (inside) {
            return;
        }
        inside = true;
        innerInit = CPUInitialization(L"/other", nullptr);
        GetCPUInfo(&text, 1);
        GetCPUCoreAndThread(&u[0], &u[1]);
        GetCoreNum(&u[0]);
        GetCurrentCPUInfo(table);
        GetHmpCPUInfo(&u[0], &u[1], &u[2], &u[3], &u[4], &u[5]);
        bAM3Plus(&b);
        bX3DCPU(&b);
        GetCPUMutilper(&f[0]);
        GetCPUsetMutilper(&f[0]);
        SetCPUMutilper(45.0f, 1, 1);
        GetCPUMaxMinRatio(&f[0], &f[1]);
        GetCPUTurboRatio(&u[0], table);
        SetCPUTurboRatio(1, 50);
        GetAtomTurboRatio(table);
        SetCPUAtomTurboRatio(1, 40);
        GetCPUPerCoreRatio(&u[0]);
        GetRingMutilper(&f[0]);
        GetRingsetMutilper(&f[0]);
        SetRingMutilper(40.0f);
        SetPB0Ratio(40.0f);
        SetPB1Ratio(40.0f);
        SetPB2Ratio(40.0f);
        ChangPSate();
        GetCoreClock(&d);
        GetAPUFrequency(&f[0]);
        SetCPUEIST(1);
        SetCPUTurboBoost(1);
        GetPowerLimit(&u[0], &u[1], &u[2]);
        SetPowerLimit(1, 2, 3);
        GetTDP(&u[0]);
        GetCurrentLimit(&u[0]);
        SetCurrentLimit(100);
        GetTVBFreqClip(&u[0]);
        SetTVBFreqClip(1);
        GetCPUCoreTemp(&u[0]);
        GetCPUCoreTempTjmax(&u[0]);
        GetMailBoxData(1, 2, 1, &u[0]);
        SetMailBoxData(1, 2, 3, 1);
        GetMailBoxOffsetData(1, &u[0]);
        SetMailBoxOffsetData(1, 2);
        AMD_READ_SMU(&u[0], 0x100, 1);
        AMD_WRITE_SMU(0x100, 1, 2);
        CPURelease();
    });
    u32 outer = 0;
    GetCPUCoreTemp(&outer);
    EXPECT_EQ(outer, 42u);

    EXPECT_EQ(innerInit, 0);
    EXPECT_TRUE(model->calls.empty()) << model->calls.front();
    EXPECT_EQ(g_controller->m_command, CMD_GET_CPU_CORE_TEMP);
    const CommandBlock& block = g_commandBlock;
    EXPECT_EQ(block.infoItem, 13u);
    EXPECT_EQ(block.arg1 | block.arg2 | block.arg3 | block.arg4 | block.arg5 | block.arg6, 0u);
    EXPECT_EQ(block.byteArg1 | block.byteArg2, 0);
    EXPECT_EQ(block.floatArg, 0.0f);
    for (u32 x : u) {
        EXPECT_EQ(x, 0xDEADBEEF);
    }
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], -1.0f);
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(b, 0xEE);
    for (u8 x : table) {
        EXPECT_EQ(x, 0xEE);
    }
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(g_cpu, model) << "the inner CPURelease had no effect";
    EXPECT_EQ(machine.ReleaseCount(), 0);
}

TEST_F(RequestLockTest, RequestsFromTwoThreadsNeverInterleave) {
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    auto* model = new TableReadingModel(machine.Table());
    InstallModel(model);
    machine.SetMsr(0x19C, 55, 0);
    std::atomic<bool> mismatch{false};
    std::thread setter([&] {
        for (int i = 0; i < 50; ++i) {
            SetPowerLimit(i, 2 * i, 3 * i);
            // Reading the model's fields races with nothing: the next request
            // of this thread is the only writer after the other thread's.
        }
    });
    std::thread getter([&] {
        for (int i = 0; i < 200; ++i) {
            u32 t = 0;
            GetCPUCoreTemp(&t);
            if (t != 55) {
                mismatch = true;
            }
        }
    });
    setter.join();
    getter.join();
    EXPECT_FALSE(mismatch.load());
    EXPECT_TRUE(model->m_sawBlock);
    EXPECT_EQ(model->m_lastPowerLimit, 49u * 6u);
}

// Both requests hand out result1: the lock must cover the copy-out too, or
// one thread's copy would pick up the other thread's value.
TEST_F(RequestLockTest, TheLockIsHeldUntilTheOutputsAreWritten) {
    InitWithBaseModel();
    machine.SetMsr(0x19C, 55 << 16, 0);
    machine.SetMsr(0x1A2, 100 << 16, 0);
    std::atomic<int> wrongTemp{0};
    std::atomic<int> wrongTjmax{0};
    constexpr int kRounds = 20000;
    std::thread temp([&] {
        for (int i = 0; i < kRounds; ++i) {
            u32 t = 0;
            GetCPUCoreTemp(&t);
            wrongTemp += t != 55 ? 1 : 0;
        }
    });
    std::thread tjmax([&] {
        for (int i = 0; i < kRounds; ++i) {
            u32 t = 0;
            GetCPUCoreTempTjmax(&t);
            wrongTjmax += t != 100 ? 1 : 0;
        }
    });
    temp.join();
    tjmax.join();
    EXPECT_EQ(wrongTemp.load(), 0);
    EXPECT_EQ(wrongTjmax.load(), 0);
}

// Start and release hold the lock while they call the host's table: a call
// back from a table function during detection or from the release entry is
// turned away, and the start or release itself goes on.
TEST_F(RequestLockTest, CallsBackDuringStartAndReleaseAreTurnedAway) {
    u8 innerInit = 0xEE;
    u32 cores = 0xDEADBEEF;
    bool inside = false;
    machine.SetHook([&](const sim::Access&) {
        if (inside) {
            return;
        }
        inside = true;
        innerInit = CPUInitialization(L"/other", nullptr);
        GetCPUCoreAndThread(&cores, nullptr);
        CPURelease();
        inside = false;
    });
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_EQ(innerInit, 0);
    EXPECT_EQ(cores, 0xDEADBEEF);
    ASSERT_NE(g_controller, nullptr);
    ASSERT_NE(g_cpu, nullptr);

    // From here on only the release entry calls back.
    machine.SetHook([&](const sim::Access& a) {
        if (a.op != sim::Op::ReleaseHardware || inside) {
            return;
        }
        inside = true;
        CPURelease();
        innerInit = CPUInitialization(L"/other", machine.Table());
        inside = false;
    });
    innerInit = 0xEE;
    CPURelease();
    EXPECT_EQ(innerInit, 0);
    EXPECT_EQ(machine.ReleaseCount(), 1);
    EXPECT_EQ(g_controller, nullptr);
    EXPECT_EQ(g_cpu, nullptr);
    // The lock was given back: the library starts again.
    machine.SetHook(nullptr);
    EXPECT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
}

// A request from a second thread that arrives while a request is inside a
// table function waits for it: it runs only after the first request has
// written its outputs and given the lock back, and it is then woken and
// served. The holder's own call back in the meantime is turned away and does
// not disturb the waiter.
TEST_F(RequestLockTest, ARequestThatFindsTheLockHeldWaitsAndIsThenServed) {
    InitWithBaseModel();
    machine.SetMsr(0x19C, 55 << 16, 0);
    machine.SetMsr(0x1A2, 100 << 16, 0);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> started{false};
    std::atomic<bool> waiterDone{false};
    std::atomic<u32> waiterValue{0xDEADBEEF};
    bool doneWhileHeld = true;
    u32 inner = 0xDEADBEEF;
    std::thread waiter;
    bool hooked = false;
    machine.SetHook([&](const sim::Access&) {
        if (std::this_thread::get_id() != mainThread || hooked) {
            return;
        }
        hooked = true;
        waiter = std::thread([&] {
            started = true;
            u32 v = 0xDEADBEEF;
            GetCPUCoreTempTjmax(&v);
            waiterValue = v;
            waiterDone = true;
        });
        while (!started) {
            std::this_thread::yield();
        }
        // Long enough for the waiter to be asleep on the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        GetCPUCoreTemp(&inner);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        doneWhileHeld = waiterDone.load();
    });
    u32 outer = 0;
    GetCPUCoreTemp(&outer);
    ASSERT_TRUE(waiter.joinable());
    waiter.join();
    EXPECT_EQ(outer, 55u);
    EXPECT_EQ(inner, 0xDEADBEEF) << "the holder's call back was turned away";
    EXPECT_FALSE(doneWhileHeld) << "the waiter ran while the lock was held";
    EXPECT_TRUE(waiterDone.load());
    EXPECT_EQ(waiterValue.load(), 100u);
}

// Start and release hold the lock too: a request from another thread sees
// either no controller (its outputs untouched) or a whole model, never one
// being built or destroyed.
TEST_F(RequestLockTest, RequestsAndDirectReadsNeverOverlapStartOrRelease) {
    machine.SetMsr(0x19C, 55 << 16, 0);
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    u32 modelCores = 0, modelThreads = 0;
    GetCPUCoreAndThread(&modelCores, &modelThreads);
    u32 modelTemp = 0;
    GetCPUCoreTemp(&modelTemp);
    CPURelease();
    const int releasesBefore = machine.ReleaseCount();

    constexpr int kCycles = 300;
    std::atomic<bool> ready{false};
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread requests([&] {
        ready = true;
        while (!stop) {
            u32 cores = 0xDEADBEEF;
            u32 threads = 0xDEADBEEF;
            GetCPUCoreAndThread(&cores, &threads);
            const bool untouched = cores == 0xDEADBEEF && threads == 0xDEADBEEF;
            if (!untouched && (cores != modelCores || threads != modelThreads)) {
                ++wrong;
            }
            u32 v = 0xDEADBEEF;
            GetCPUCoreTemp(&v);
            if (v != 0xDEADBEEF && v != modelTemp) {
                ++wrong;
            }
        }
    });
    while (!ready) {
        std::this_thread::yield();
    }
    for (int i = 0; i < kCycles; ++i) {
        if (CPUInitialization(L"/dir", machine.Table()) != 1) {
            ++wrong;
        }
        std::this_thread::yield();
        CPURelease();
        std::this_thread::yield();
    }
    stop = true;
    requests.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(machine.ReleaseCount(), releasesBefore + kCycles);
    EXPECT_EQ(g_controller, nullptr);
    EXPECT_EQ(g_cpu, nullptr);
}

// The lock on its own: threads that find it held sleep until it is given
// back, and no two ever hold it at once (the count below is a plain int).
TEST(RequestLockUnitTest, ContendedWaitersAllGetTheLockOneAtATime) {
    RequestLock lock;
    int inside = 0;
    int total = 0;
    std::atomic<bool> overlap{false};
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                ASSERT_TRUE(lock.Enter());
                if (++inside != 1) {
                    overlap = true;
                }
                ++total;
                // The holder's own call back is turned away.
                EXPECT_FALSE(lock.Enter());
                --inside;
                lock.Leave();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(total, kThreads * kRounds);
}

} // namespace
