// The Intel model constructors: what each reads from the host, the counts
// it keeps, the refresh query of the hybrid models and the one-core turbo
// ratio of ArrowLakeCPU.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "intel/AlderLakeCPU.h"
#include "intel/ArrowLakeCPU.h"
#include "intel/HaswellCPU.h"
#include "intel/HaswellCPU_EP.h"
#include "intel/HybridTopology.h"
#include "intel/IvyBridgeCPU.h"
#include "intel/SandyBridgeCPU.h"
#include "intel/SandyBridgeCPU_EP.h"
#include "intel/SkyLakeCPU.h"
#include "intel/SkyLakeCPU_X.h"
#include "support/LibraryFixture.h"

using namespace testing_support;

namespace {

constexpr u32 MSR_35 = (6u << 16) | 12u; // 6 cores, 12 threads

// The accesses from the first read of MSR 0x35 on; what comes before it
// belongs to the brand text.
std::vector<sim::Access> FromCoreCount(const std::vector<sim::Access>& accesses) {
    for (size_t i = 0; i < accesses.size(); ++i) {
        if (accesses[i].op == sim::Op::ReadMsr && accesses[i].address == 0x35) {
            return {accesses.begin() + static_cast<std::ptrdiff_t>(i), accesses.end()};
        }
    }
    return {};
}

class IntelModelsTest : public LibraryFixture {
protected:
    void SetUp() override { machine.SetMsr(0x35, MSR_35, 0); }
};

template <typename Model> std::unique_ptr<CPU> Build(const HwAccessTable* table) {
    return std::make_unique<Model>(table);
}

TEST_F(IntelModelsTest, NonHybridConstructorsReadOnlyTheCoreCount) {
    using Builder = std::unique_ptr<CPU> (*)(const HwAccessTable*);
    const Builder builders[] = {
        Build<SandyBridgeCPU>, Build<SandyBridgeCPU_EP>, Build<IvyBridgeCPU>, Build<HaswellCPU>,
        Build<HaswellCPU_EP>,  Build<SkyLakeCPU>,        Build<SkyLakeCPU_X>};
    for (Builder build : builders) {
        machine.ClearAccesses();
        std::unique_ptr<CPU> cpu = build(machine.Table());
        const CPU& model = *cpu;
        SCOPED_TRACE(typeid(model).name());
        EXPECT_EQ(FromCoreCount(machine.Accesses()),
                  std::vector<sim::Access>{sim::MsrRead(0x35, MSR_35, 0)});
        EXPECT_EQ(cpu->m_hwTable, machine.Table());
        EXPECT_EQ(cpu->m_coreCount, 6u);
        EXPECT_EQ(cpu->m_threadCount, 12u);
        EXPECT_EQ(cpu->m_coreCountCopy, 6u);
        for (u8 b : cpu->m_performanceCoreMap) {
            EXPECT_EQ(b, 0);
        }
        // Nothing touches the affinity outside the hybrid models.
        EXPECT_TRUE(os.AffinitySets().empty());
    }
}

TEST_F(IntelModelsTest, SevenClassesKeepTheBrandTextInTheirOwnMember) {
    // The class's own member is the one the constructor fills; the base
    // member stays empty. (Its text comes from the identification texts.)
    SkyLakeCPU cpu(machine.Table());
    EXPECT_TRUE(cpu.CPU::m_brandName.empty());
    EXPECT_EQ(cpu.m_brandName, cpu.GetCPUInfo(CPUInfoItem::BrandString));
    HaswellCPU haswell(machine.Table());
    EXPECT_EQ(haswell.CPU::m_brandName, haswell.GetCPUInfo(CPUInfoItem::BrandString));
}

// Hybrid machine: device id 0xA703 (8 P-cores, 8 E-cores), every logical
// processor a P-core, no cache from an earlier detection.
constexpr u32 HOST_BRIDGE_A703 = 0xA7038086;

struct RefreshCase {
    const char* name;
    u32 interfaceWord; // what the interface register reads back
    u32 data;
    u8 refresh;
    bool dataRead;
};

const RefreshCase kRefreshCases[] = {
    {"status 0, data 1", 0x80000300, 1, 1, true},
    {"status 0, data 2", 0x80000300, 2, 0, true},
    {"status 0, data 0x101", 0x00000000, 0x101, 0, true},
    {"status 1", 0x80000301, 1, 0, false},
    {"status 0x80 with data 1", 0x00000080, 1, 0, false},
};

TEST_F(IntelModelsTest, AlderLakeConstructorSequenceAndRefreshQuery) {
    for (const RefreshCase& c : kRefreshCases) {
        SCOPED_TRACE(c.name);
        machine.ClearAccesses();
        machine.SetPci(0, 0, 0, 0, HOST_BRIDGE_A703);
        machine.SetFirmwareReply(0x80000301, c.interfaceWord, c.data);
        AlderLakeCPU cpu(machine.Table());
        EXPECT_EQ(cpu.m_isRefresh, c.refresh);

        std::vector<sim::Access> expected = {
            sim::MsrRead(0x35, MSR_35, 0), // the counts
        };
        if (&c == &kRefreshCases[0]) {
            // The first construction in the process detects the topology.
            expected.push_back(sim::MsrRead(0x35, MSR_35, 0));
            expected.push_back(sim::PciRead(0, 0, 0, 0, HOST_BRIDGE_A703));
            expected.push_back(sim::MsrRead(0x35, MSR_35, 0));
        } else {
            // Later ones take the cache after one more count.
            expected.push_back(sim::MsrRead(0x35, MSR_35, 0));
        }
        expected.push_back(sim::PhysWriteDword(sim::kFirmwareMailboxData, 0));
        expected.push_back(sim::PhysWriteDword(sim::kFirmwareMailboxInterface, 0x80000301));
        expected.push_back(sim::PhysRead(sim::kFirmwareMailboxInterface, c.interfaceWord));
        if (c.dataRead) {
            expected.push_back(sim::PhysRead(sim::kFirmwareMailboxData, c.data));
        }
        EXPECT_EQ(FromCoreCount(machine.Accesses()), expected) << machine.Dump();
        EXPECT_EQ(machine.AccessesOf(sim::Op::WritePhysicalDword).size(), 2u);
        EXPECT_EQ(machine.AccessesOf(sim::Op::ReadPhysicalMemory).size(), c.dataRead ? 2u : 1u);
        cpu.m_hwTable = nullptr;
    }
}

TEST_F(IntelModelsTest, AnUnansweredRefreshQueryReadsAsNoRefresh) {
    machine.SetUnanswered(sim::Op::ReadPhysicalMemory);
    machine.SetFirmwareReply(0x80000301, 0x80000300, 1);
    AlderLakeCPU cpu(machine.Table());
    // Status 0 and data 0 as the zeroed buffer held them.
    EXPECT_EQ(cpu.m_isRefresh, 0);
    EXPECT_EQ(machine.AccessesOf(sim::Op::ReadPhysicalMemory).size(), 2u);
}

TEST_F(IntelModelsTest, ArrowLakeKeepsTheOneCoreTurboRatio) {
    machine.SetPci(0, 0, 0, 0, 0x7D1A8086);
    machine.SetFirmwareReply(0x80000301, 0x80000300, 1);
    machine.SetMsr(0x1AD, 0x2A2B2C39, 0x24252627);
    machine.SetCmos(0xC6, 0x50);
    ArrowLakeCPU cpu(machine.Table());
    EXPECT_EQ(cpu.m_isRefresh, 1);
    EXPECT_EQ(cpu.m_performanceCoresByDeviceId, 8u);
    EXPECT_EQ(cpu.m_atomCoresByDeviceId, 16u);

    const std::vector<sim::Access> all = FromCoreCount(machine.Accesses());
    const std::vector<sim::Access> head = {
        sim::MsrRead(0x35, MSR_35, 0),
        sim::MsrRead(0x35, MSR_35, 0),
        sim::PciRead(0, 0, 0, 0, 0x7D1A8086),
        sim::MsrRead(0x35, MSR_35, 0),
        sim::PhysWriteDword(sim::kFirmwareMailboxData, 0),
        sim::PhysWriteDword(sim::kFirmwareMailboxInterface, 0x80000301),
        sim::PhysRead(sim::kFirmwareMailboxInterface, 0x80000300),
        sim::PhysRead(sim::kFirmwareMailboxData, 1),
    };
    ASSERT_GE(all.size(), head.size()) << machine.Dump();
    EXPECT_EQ(std::vector<sim::Access>(all.begin(), all.begin() + head.size()), head);
    // The rest is the turbo-ratio read, whose entry 0 the object keeps.
    u8 ratios[32] = {};
    machine.ClearAccesses();
    cpu.GetCPUTurboRatio(ratios);
    EXPECT_EQ(std::vector<sim::Access>(all.begin() + head.size(), all.end()), machine.Accesses());
    EXPECT_EQ(cpu.m_maxTurboRatio, ratios[0]);
}

// The one-core ratio is entry 0 of the table as the class builds it: up to
// 8 P-cores from MSR 0x1AD alone, above that through the group counts of
// MSR 0x1AE. The board's byte 0xC6, read on the way, is never kept.
struct OneCoreRatioCase {
    const char* name;
    u32 hostBridge;
    u32 msr35;    // cores << 16 | threads; every thread a P-core thread
    u32 groupLow; // MSR 0x1AE low half
    u8 expected;
    bool groupsRead;
};

const OneCoreRatioCase kOneCoreRatioCases[] = {
    {"8 P-cores by device id", 0x7D1A8086, (24u << 16) | 24u, 0, 0x39, false},
    {"20 counted P-cores, first group of 2", 0x12348086, (20u << 16) | 20u, 0x00000402, 0x39, true},
    {"20 counted P-cores, first group of 0", 0x12348086, (20u << 16) | 20u, 0x00000400, 0, true},
};

TEST_F(IntelModelsTest, ArrowLakeOneCoreRatioIsEntryZeroOfItsTable) {
    for (const OneCoreRatioCase& c : kOneCoreRatioCases) {
        SCOPED_TRACE(c.name);
        intel::g_arrowLakeHybridCounts = {};
        intel::g_arrowLakeHybridMap = {};
        machine.ClearAccesses();
        machine.SetPci(0, 0, 0, 0, c.hostBridge);
        machine.SetMsr(0x35, c.msr35, 0);
        machine.SetMsr(0x1AD, 0x2A2B2C39, 0x24252627);
        machine.SetMsr(0x1AE, c.groupLow, 0);
        machine.SetCmos(0xC6, 0x50);
        machine.SetFirmwareReply(0x80000301, 0x80000301, 0); // status 1: no data read
        ArrowLakeCPU cpu(machine.Table());
        EXPECT_EQ(cpu.m_maxTurboRatio, c.expected);
        // The table is read after the refresh query, the board byte last.
        std::vector<sim::Access> tail = {sim::MsrRead(0x1AD, 0x2A2B2C39, 0x24252627)};
        if (c.groupsRead) {
            tail.push_back(sim::MsrRead(0x1AE, c.groupLow, 0));
        }
        tail.push_back(sim::CmosRead(0xC6, 0x50));
        const std::vector<sim::Access> all = machine.Accesses();
        ASSERT_GE(all.size(), tail.size() + 1) << machine.Dump();
        EXPECT_EQ(all[all.size() - tail.size() - 1].address, sim::kFirmwareMailboxInterface)
            << machine.Dump();
        EXPECT_EQ(std::vector<sim::Access>(all.end() - static_cast<std::ptrdiff_t>(tail.size()),
                                           all.end()),
                  tail)
            << machine.Dump();
        cpu.m_hwTable = nullptr;
    }
}

TEST_F(IntelModelsTest, CountsReachTheDirectReadsThroughInitialisation) {
    machine.SetPci(0, 0, 0, 0, HOST_BRIDGE_A703);
    os.SetCpuid(1, 0, {0x000B0671, 0, 0, 0});
    machine.SetFirmwareReply(0x80000301, 0x80000300, 1);
    ASSERT_EQ(CPUInitialization(L"/dir", machine.Table()), 1);
    ASSERT_NE(dynamic_cast<AlderLakeCPU*>(CurrentModel()), nullptr);
    EXPECT_EQ(dynamic_cast<AlderLakeCPU*>(CurrentModel())->m_isRefresh, 1);
    u32 cores = 0, threads = 0;
    GetCPUCoreAndThread(&cores, &threads);
    EXPECT_EQ(cores, 6u);
    EXPECT_EQ(threads, 12u);
    u32 v[6] = {};
    GetHmpCPUInfo(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // No leaf 0x1A: all twelve threads count as P-core threads.
    EXPECT_EQ(std::vector<u32>(v, v + 6), (std::vector<u32>{8, 8, 6, 12, 0, 0}));
    u8 map[64];
    GetCurrentCPUInfo(map);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(map[i], i < 12 ? 1 : 0) << i;
    }
}

} // namespace
