// The request lock: calls from a table function, and requests from several
// threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

} // namespace
