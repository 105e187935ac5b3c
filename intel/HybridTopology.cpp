// The hybrid-core topology: device-id tables, the walk over the logical
// processors and the process-wide caches.
#include "intel/HybridTopology.h"

#include <algorithm>
#include <iterator>

#include "cpu/ReadMsrPair.h"

namespace intel {

const std::array<HybridDeviceId, 22> kAlderLakeDeviceIds = {{
    {0x4610, 2, 0},  {0x4623, 8, 6}, {0x4630, 4, 0}, {0x4633, 4, 0}, {0x4640, 6, 8}, {0x4644, 6, 6},
    {0x4648, 6, 4},  {0x464C, 6, 2}, {0x4650, 6, 0}, {0x4653, 6, 0}, {0x4660, 8, 8}, {0x4663, 8, 8},
    {0x4664, 8, 6},  {0x4668, 8, 4}, {0x466B, 8, 4}, {0x466C, 8, 2}, {0x4670, 8, 0}, {0x4673, 8, 6},
    {0xA700, 8, 16}, {0xA703, 8, 8}, {0xA704, 6, 8}, {0xA705, 6, 4},
}};

const std::array<HybridDeviceId, 6> kArrowLakeDeviceIds = {{
    {0x7D02, 2, 10},
    {0x7D05, 6, 8},
    {0x7D1A, 8, 16},
    {0x7D1B, 8, 12},
    {0x7D2A, 6, 8},
    {0x7D35, 6, 4},
}};

HybridCounts g_alderLakeHybridCounts = {};
HybridCounts g_arrowLakeHybridCounts = {};
HybridCoreMap g_alderLakeHybridMap = {};
HybridCoreMap g_arrowLakeHybridMap = {};

namespace {

constexpr u32 CPUID_HYBRID_LEAF = 0x1A;

struct WalkResult {
    bool walked = false; // false when the affinity mask could not be read
    u32 atomCores = 0;
    u32 performanceThreads = 0;
};

// Moves the calling thread onto each logical processor in turn, asks it for
// its core type and marks the P-core threads in the map; then the thread gets
// back the affinity it had. Only this thread moves: the host's other threads
// and the process mask are never touched. Without a process mask (none could
// be read, or the process spans processor groups) nothing is walked.
WalkResult WalkLogicalProcessors(CPU& cpu, u32 threads) {
    platform::Os& os = platform::GetOs();
    WalkResult result;
    uint64_t processMask = 0;
    if (!os.GetProcessAffinityMask(processMask) || processMask == 0) {
        return result;
    }
    result.walked = true;
    bool moved = false;
    uint64_t threadAffinity = 0;
    for (u32 i = 0; i < threads && i < MAX_WALKED_PROCESSORS; ++i) {
        uint64_t previous = 0;
        if (!os.SetThreadAffinityMask(uint64_t{1} << i, previous)) {
            break;
        }
        if (!moved) {
            moved = true;
            threadAffinity = previous;
        }
        bool atom = false;
        if (os.Cpuid(0, 0).eax >= CPUID_HYBRID_LEAF) {
            atom = (os.Cpuid(CPUID_HYBRID_LEAF, 0).eax >> 24) == ATOM_CORE_TYPE;
        }
        if (atom) {
            ++result.atomCores;
        } else {
            ++result.performanceThreads;
            cpu.m_performanceCoreMap[i] = 1;
        }
    }
    // The thread keeps its own affinity from here on, also when it still
    // runs on the last processor visited: nothing waits for it to move back.
    if (moved) {
        os.RestoreThreadAffinity(threadAffinity);
    }
    return result;
}

} // namespace

void CountHybridCores(CPU& cpu, std::span<const HybridDeviceId> table, HybridCounts& cache,
                      HybridCoreMap& mapCache, u32* performanceCoresByDeviceId,
                      u32* atomCoresByDeviceId, u32* performanceCores, u32* performanceThreads,
                      u32* atomCores, u32* atomThreads) {
    u32 cores = 0;
    u32 threads = 0;
    cpu.GetCoreAndThreadCount(&cores, &threads);

    u32* const outputs[6] = {performanceCoresByDeviceId, atomCoresByDeviceId, performanceCores,
                             performanceThreads,         atomCores,           atomThreads};
    if (std::any_of(cache.begin(), cache.end(), [](u32 v) { return v != 0; })) {
        for (size_t i = 0; i < cache.size(); ++i) {
            *outputs[i] = cache[i];
        }
        std::copy(mapCache.begin(), mapCache.end(), cpu.m_performanceCoreMap);
        return;
    }

    u32 hostBridge = 0;
    cpu.m_hwTable->ReadPciConfig(0, 0, 0, 0, &hostBridge, PciAccessCode);
    const u32 deviceId = hostBridge >> 16;
    const auto row = std::find_if(table.begin(), table.end(), [deviceId](const HybridDeviceId& r) {
        return r.deviceId == deviceId;
    });
    const bool known = row != table.end();
    if (known) {
        *performanceCoresByDeviceId = row->performanceCores;
        *atomCoresByDeviceId = row->atomCores;
    }

    const WalkResult walk = WalkLogicalProcessors(cpu, threads);

    ReadMsrPair(cpu.m_hwTable, MSR_CORE_THREAD_COUNT, &cpu.m_msrLow, &cpu.m_msrHigh);
    const u32 totalCores = cpu.m_msrLow >> 16;
    // A register that reports fewer cores than atom cores were counted would
    // make the difference wrap; no P-cores are counted then.
    *performanceCores = totalCores >= walk.atomCores ? totalCores - walk.atomCores : 0;
    *performanceThreads = walk.performanceThreads;
    *atomCores = walk.atomCores;
    *atomThreads = walk.atomCores;
    if (!known) {
        *performanceCoresByDeviceId = *performanceCores;
        *atomCoresByDeviceId = *atomCores;
    }

    // A detection that could not look at the processors is not kept, so
    // that a later construction tries again.
    if (walk.walked) {
        for (size_t i = 0; i < cache.size(); ++i) {
            cache[i] = *outputs[i];
        }
        std::copy(std::begin(cpu.m_performanceCoreMap), std::end(cpu.m_performanceCoreMap),
                  mapCache.begin());
    }
}

} // namespace intel
