// The hybrid-core topology of AlderLakeCPU and ArrowLakeCPU: the device-id
// counts, the walk over the logical processors, the core-type map and the
// process-wide caches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HybridTopology.h"
#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

constexpr u32 P_CORE_TYPE = 0x40;
constexpr u32 ATOM = 0x20;

class HybridTopologyTest : public LibraryFixture {
protected:
    // A processor with `cores` cores and `threads` logical processors; the
    // first `pThreads` logical processors are P-core threads, the rest atoms.
    void SetProcessor(u32 deviceId, u32 cores, u32 threads, u32 pThreads) {
        machine.SetPci(0, 0, 0, 0, (deviceId << 16) | 0x8086);
        machine.SetMsr(0x35, (cores << 16) | threads, 0);
        os.SetCpuid(0, 0, {0x20, 0, 0, 0});
        for (u32 i = 0; i < threads && i < 64; ++i) {
            os.SetCpuidOn(static_cast<int>(i), 0x1A, 0,
                          {(i < pThreads ? P_CORE_TYPE : ATOM) << 24 | 1, 0, 0, 0});
        }
    }

    static std::vector<u32> Counts(const CPU& cpu) {
        return {cpu.m_performanceCoresByDeviceId, cpu.m_atomCoresByDeviceId, cpu.m_performanceCores,
                cpu.m_performanceThreads,         cpu.m_atomCores,           cpu.m_atomThreads};
    }

    static std::vector<int> MarkedProcessors(const CPU& cpu) {
        std::vector<int> marked;
        for (int i = 0; i < 64; ++i) {
            if (cpu.m_performanceCoreMap[i] != 0) {
                marked.push_back(i);
            }
        }
        return marked;
    }

    static std::vector<int> Range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i < to; ++i) {
            out.push_back(i);
        }
        return out;
    }
};

TEST_F(HybridTopologyTest, EightPCoresAndSixteenAtoms) {
    SetProcessor(0xA700, 24, 32, 16);
    os.SetAffinity(0xFFFFFFFF);
    AlderLakeCPU cpu(machine.Table());
    EXPECT_EQ(Counts(cpu), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
    EXPECT_EQ(MarkedProcessors(cpu), Range(0, 16));
    // Each processor in turn, then the mask found before.
    std::vector<uint64_t> sets;
    for (int i = 0; i < 32; ++i) {
        sets.push_back(uint64_t{1} << i);
    }
    sets.push_back(0xFFFFFFFF);
    EXPECT_EQ(os.AffinitySets(), sets);
    EXPECT_EQ(os.Affinity(), 0xFFFFFFFFu);
    EXPECT_EQ(intel::g_alderLakeHybridCounts, (intel::HybridCounts{8, 16, 8, 16, 16, 16}));
}

TEST_F(HybridTopologyTest, TheExportsHandOutTheCountsAndTheMap) {
    SetProcessor(0xA700, 24, 32, 16);
    os.SetCpuid(1, 0, {0x000B0671, 0, 0, 0});
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    u32 v[6] = {};
    GetHmpCPUInfo(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_EQ(std::vector<u32>(v, v + 6), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
    u8 map[64];
    GetCurrentCPUInfo(map);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(map[i], i < 16 ? 1 : 0) << i;
    }
}

TEST_F(HybridTopologyTest, AnUnknownDeviceIdTakesTheCountedCores) {
    SetProcessor(0x1234, 10, 12, 4); // 2 P-cores with 2 threads, 8 atoms
    ArrowLakeCPU cpu(machine.Table());
    EXPECT_EQ(Counts(cpu), (std::vector<u32>{2, 8, 2, 4, 8, 8}));
    EXPECT_EQ(MarkedProcessors(cpu), Range(0, 4));
}

TEST_F(HybridTopologyTest, ArrowLakeHasItsOwnTable) {
    SetProcessor(0x7D35, 10, 16, 12);
    ArrowLakeCPU cpu(machine.Table());
    EXPECT_EQ(cpu.m_performanceCoresByDeviceId, 6u);
    EXPECT_EQ(cpu.m_atomCoresByDeviceId, 4u);
    // An Alder Lake id means nothing to it.
    EXPECT_EQ(intel::g_alderLakeHybridCounts, intel::HybridCounts{});
}

TEST_F(HybridTopologyTest, WithoutLeaf1AEveryProcessorIsAPCoreThread) {
    SetProcessor(0xA700, 24, 32, 16);
    os.SetCpuid(0, 0, {0x16, 0, 0, 0});
    AlderLakeCPU cpu(machine.Table());
    EXPECT_EQ(Counts(cpu), (std::vector<u32>{8, 16, 24, 32, 0, 0}));
    EXPECT_EQ(MarkedProcessors(cpu), Range(0, 32));
}

TEST_F(HybridTopologyTest, AnExcludedProcessorEndsTheWalk) {
    SetProcessor(0x4623, 14, 20, 16);
    os.SetAffinity(0x3F);
    os.SetAllowedProcessors(~(uint64_t{1} << 6));
    AlderLakeCPU cpu(machine.Table());
    // Processors 0 to 5 were visited, all P-core threads; 6 on stay unmarked.
    EXPECT_EQ(Counts(cpu), (std::vector<u32>{8, 6, 14, 6, 0, 0}));
    EXPECT_EQ(MarkedProcessors(cpu), Range(0, 6));
    ASSERT_EQ(os.AffinitySets().size(), 8u);
    EXPECT_EQ(os.AffinitySets()[6], uint64_t{1} << 6);
    EXPECT_EQ(os.AffinitySets().back(), 0x3Fu);
    EXPECT_EQ(os.Affinity(), 0x3Fu);
}

// The walk moves the calling thread only, and gives it back the affinity it
// had, which need not be the process mask.
TEST_F(HybridTopologyTest, TheThreadGetsBackItsOwnAffinity) {
    SetProcessor(0xA700, 24, 32, 16);
    os.SetAffinity(0xFFFFFFFF);
    os.SetThreadAffinity(0x30);
    AlderLakeCPU cpu(machine.Table());
    EXPECT_EQ(Counts(cpu), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
    ASSERT_EQ(os.AffinitySets().size(), 33u);
    EXPECT_EQ(os.AffinitySets().back(), 0x30u);
    EXPECT_EQ(os.Affinity(), 0x30u);
    EXPECT_EQ(os.ProcessAffinity(), 0xFFFFFFFFu);
    EXPECT_EQ(os.CallsStartingWith("SetThreadAffinityMask").size(), 32u);
    EXPECT_EQ(os.CallsStartingWith("RestoreThreadAffinity"),
              std::vector<std::string>{"RestoreThreadAffinity(48)"});
}

// A move that is not confirmed (the thread is not seen on a processor of the
// mask in time) is undone and fails. The restore at the end of the walk is
// no such move: the thread, still on processor 31, keeps its own affinity
// from then on, never the single processor of the last step.
TEST_F(HybridTopologyTest, TheRestoreHoldsWhereAMoveWouldNotBeConfirmed) {
    intel::g_alderLakeHybridCounts = {};
    intel::g_alderLakeHybridMap = {};
    SetProcessor(0xA700, 24, 32, 16);
    os.SetAffinity(0xFFFFFFFF);
    os.SetThreadAffinity(0x30);
    os.FailAffinitySetAt(32); // any move after the walk's 32 would not be confirmed
    AlderLakeCPU cpu(machine.Table());
    EXPECT_EQ(Counts(cpu), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
    ASSERT_EQ(os.AffinitySets().size(), 33u);
    EXPECT_EQ(os.AffinitySets()[31], uint64_t{1} << 31);
    std::vector<std::string> affinityCalls;
    for (const std::string& call : os.Calls()) {
        if (call.find("Affinity") != std::string::npos) {
            affinityCalls.push_back(call);
        }
    }
    ASSERT_FALSE(affinityCalls.empty());
    EXPECT_EQ(affinityCalls.back(), "RestoreThreadAffinity(48)");
    EXPECT_EQ(os.Affinity(), 0x30u);
    EXPECT_EQ(os.ProcessAffinity(), 0xFFFFFFFFu);
}

// A process whose threads run in several processor groups has no single
// mask: no processor is visited, as when the mask cannot be read.
TEST_F(HybridTopologyTest, AZeroProcessMaskMeansNoWalk) {
    SetProcessor(0xA700, 24, 32, 16);
    os.SetProcessAffinity(0);
    os.SetThreadAffinity(0x3);
    {
        AlderLakeCPU cpu(machine.Table());
        EXPECT_TRUE(os.AffinitySets().empty());
        EXPECT_EQ(os.Affinity(), 0x3u);
        EXPECT_TRUE(MarkedProcessors(cpu).empty());
        EXPECT_EQ(Counts(cpu), (std::vector<u32>{8, 16, 24, 0, 0, 0}));
        cpu.m_hwTable = nullptr;
    }
    EXPECT_EQ(intel::g_alderLakeHybridCounts, intel::HybridCounts{});
    os.SetAffinity(0xFFFFFFFF);
    AlderLakeCPU again(machine.Table());
    EXPECT_EQ(Counts(again), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
}

TEST_F(HybridTopologyTest, MoreThanSixtyFourThreadsVisitTheFirstSixtyFour) {
    SetProcessor(0xA700, 72, 80, 64);
    os.SetAffinity(~uint64_t{0});
    AlderLakeCPU cpu(machine.Table());
    ASSERT_EQ(os.AffinitySets().size(), 65u);
    EXPECT_EQ(os.AffinitySets()[63], uint64_t{1} << 63);
    EXPECT_EQ(os.AffinitySets()[64], ~uint64_t{0});
    EXPECT_EQ(cpu.m_performanceThreads, 64u);
    EXPECT_EQ(MarkedProcessors(cpu), Range(0, 64));
}

TEST_F(HybridTopologyTest, ASecondConstructionTakesTheCache) {
    SetProcessor(0xA700, 24, 32, 16);
    {
        AlderLakeCPU first(machine.Table());
        first.m_hwTable = nullptr;
    }
    // The machine changes; the cache does not.
    SetProcessor(0x4610, 2, 4, 4);
    machine.ClearAccesses();
    os.ClearCalls();
    const size_t setsBefore = os.AffinitySets().size();
    AlderLakeCPU second(machine.Table());
    EXPECT_EQ(Counts(second), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
    // The map found with the counts comes with them.
    EXPECT_EQ(MarkedProcessors(second), Range(0, 16));
    EXPECT_EQ(os.AffinitySets().size(), setsBefore);
    EXPECT_TRUE(os.CallsStartingWith("GetProcessAffinityMask").empty());
    EXPECT_TRUE(machine.AccessesOf(sim::Op::ReadPciConfig).empty());
    // The other class keeps a cache of its own and detects anew.
    ArrowLakeCPU arrow(machine.Table());
    EXPECT_EQ(Counts(arrow), (std::vector<u32>{2, 0, 2, 4, 0, 0}));
    EXPECT_EQ(MarkedProcessors(arrow), Range(0, 4));
}

TEST_F(HybridTopologyTest, TheMapAndTheCountsAgreeAfterANewInitialisation) {
    SetProcessor(0xA700, 24, 32, 16);
    os.SetCpuid(1, 0, {0x00090672, 0, 0, 0});
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    CPURelease();
    const size_t setsBefore = os.AffinitySets().size();
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    EXPECT_EQ(os.AffinitySets().size(), setsBefore); // no second walk
    u32 v[6] = {};
    GetHmpCPUInfo(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_EQ(std::vector<u32>(v, v + 6), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
    u8 map[64];
    GetCurrentCPUInfo(map);
    int pThreads = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(map[i], i < 16 ? 1 : 0) << i;
        pThreads += map[i];
    }
    EXPECT_EQ(static_cast<u32>(pThreads), v[3]);
}

TEST_F(HybridTopologyTest, AMaximumBasicLeafOfExactly1AAsksForTheCoreType) {
    SetProcessor(0xA700, 24, 32, 16);
    os.SetCpuid(0, 0, {0x1A, 0, 0, 0});
    AlderLakeCPU cpu(machine.Table());
    EXPECT_EQ(Counts(cpu), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
    EXPECT_EQ(MarkedProcessors(cpu), Range(0, 16));
}

TEST_F(HybridTopologyTest, SixZerosLeaveTheCacheUnfilled) {
    // Unknown device id and an unanswered MSR 0x35: no walk, nothing found.
    machine.SetUnanswered(sim::Op::ReadMsr);
    {
        AlderLakeCPU first(machine.Table());
        EXPECT_EQ(Counts(first), (std::vector<u32>(6, 0)));
        first.m_hwTable = nullptr;
    }
    // The thread was never moved, so there was nothing to give back.
    EXPECT_TRUE(os.AffinitySets().empty());
    machine.SetUnanswered(sim::Op::ReadMsr, false);
    SetProcessor(0xA703, 12, 16, 8);
    AlderLakeCPU second(machine.Table());
    EXPECT_EQ(Counts(second), (std::vector<u32>{8, 8, 4, 8, 8, 8}));
}

TEST_F(HybridTopologyTest, AFailingAffinityReadLeavesTheAffinityAlone) {
    SetProcessor(0xA700, 24, 32, 16);
    os.SetAffinityGetFails(true);
    {
        AlderLakeCPU cpu(machine.Table());
        EXPECT_TRUE(os.AffinitySets().empty());
        EXPECT_TRUE(MarkedProcessors(cpu).empty());
        // No processor was asked: the device id's counts, and all cores
        // taken as P-cores.
        EXPECT_EQ(Counts(cpu), (std::vector<u32>{8, 16, 24, 0, 0, 0}));
        cpu.m_hwTable = nullptr;
    }
    // What could not be looked at is not kept: the next construction walks.
    EXPECT_EQ(intel::g_alderLakeHybridCounts, intel::HybridCounts{});
    os.SetAffinityGetFails(false);
    AlderLakeCPU again(machine.Table());
    EXPECT_EQ(Counts(again), (std::vector<u32>{8, 16, 8, 16, 16, 16}));
}

TEST_F(HybridTopologyTest, FewerCoresThanAtomsCountsNoPCores) {
    // A register that contradicts the walk must not make the count wrap.
    SetProcessor(0x1234, 2, 8, 0);
    {
        AlderLakeCPU cpu(machine.Table());
        EXPECT_EQ(Counts(cpu), (std::vector<u32>{0, 8, 0, 0, 8, 8}));
        cpu.m_hwTable = nullptr;
    }
    // Counts with zeros among them still fill the cache: one non-zero count
    // is enough, whichever it is.
    SetProcessor(0xA700, 24, 32, 16);
    AlderLakeCPU again(machine.Table());
    EXPECT_EQ(Counts(again), (std::vector<u32>{0, 8, 0, 0, 8, 8}));
    EXPECT_TRUE(MarkedProcessors(again).empty());
}

} // namespace
