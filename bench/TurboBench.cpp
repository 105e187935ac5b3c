// The group expansion of a grouped turbo-ratio register pair into the
// 32-entry table.
#include <benchmark/benchmark.h>

#include "intel/TurboGroupExpansion.h"

namespace {

void TurboGroupExpansion(benchmark::State& state) {
    // Groups of 2, 4, 6, 8, 10, 12, 14 and 16 cores, then the tail.
    const intel::RegisterBytes ratios = intel::SplitRegisterBytes(0x34353637, 0x30313233);
    const intel::RegisterBytes counts = intel::SplitRegisterBytes(0x08060402, 0x100E0C0A);
    uint8_t table[32] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ratios);
        intel::ExpandTurboGroups(ratios.byte, counts.byte, table);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(TurboGroupExpansion);

} // namespace
