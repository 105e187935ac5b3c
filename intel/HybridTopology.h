// The hybrid-core topology of AlderLakeCPU and ArrowLakeCPU: P-core and
// E-core (atom) counts from the host bridge's device id and from a walk over
// the logical processors, and the per-processor core-type map.
#pragma once

#include <array>
#include <span>

#include "cpu/CPU.h"

namespace intel {

// (P-cores, E-cores) that a host-bridge device id stands for.
struct HybridDeviceId {
    u32 deviceId;
    u32 performanceCores;
    u32 atomCores;
};

extern const std::array<HybridDeviceId, 22> kAlderLakeDeviceIds;
extern const std::array<HybridDeviceId, 6> kArrowLakeDeviceIds;

// The six counts in output order: P-cores and E-cores by device id, P-cores,
// P-core threads, E-cores, E-core threads.
using HybridCounts = std::array<u32, 6>;

// The per-logical-processor core-type map (1 for a P-core thread).
using HybridCoreMap = std::array<u8, 64>;

// Process-wide results of the first detection of each class: the six counts
// and the core-type map found with them. Filled when any count is non-zero;
// never cleared.
extern HybridCounts g_alderLakeHybridCounts;
extern HybridCounts g_arrowLakeHybridCounts;
extern HybridCoreMap g_alderLakeHybridMap;
extern HybridCoreMap g_arrowLakeHybridMap;

// The walk caps at the bits of one affinity mask.
constexpr u32 MAX_WALKED_PROCESSORS = 64;
// CPUID leaf 0x1A EAX bits 31:24 of an atom core.
constexpr u32 ATOM_CORE_TYPE = 0x20;

// Serves AlderLakeCPU::GetHybridCoreInfo and ArrowLakeCPU::GetHybridCoreInfo,
// which differ only in their device-id table and their cache. A filled cache
// gives both the counts and the map, so that the two always agree.
void CountHybridCores(CPU& cpu, std::span<const HybridDeviceId> table, HybridCounts& cache,
                      HybridCoreMap& mapCache, u32* performanceCoresByDeviceId,
                      u32* atomCoresByDeviceId, u32* performanceCores, u32* performanceThreads,
                      u32* atomCores, u32* atomThreads);

} // namespace intel
