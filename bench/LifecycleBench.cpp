// CPUInitialization plus CPURelease without a map file, for an Intel and an
// AMD board: once over the real OS layer, and once over an OS layer whose
// calls cost nothing, which leaves the library's own work. The host's table
// entries cost nothing in both.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "FreeLibrary.h"
#include "FreeOs.h"

namespace {

void InitAndRelease(const sim::FreeProfile& profile) {
    const bench::FreeLibrary library(profile);
    if (!library.Ok()) {
        std::abort();
    }
}

void InitRelease(benchmark::State& state, const sim::FreeProfile* profile) {
    const uint64_t callsBefore = sim::FreeTableCalls();
    for (auto _ : state) {
        InitAndRelease(*profile);
    }
    state.counters["table_calls"] =
        benchmark::Counter(static_cast<double>(sim::FreeTableCalls() - callsBefore),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(InitRelease, Intel, &sim::kFreeIntel);
BENCHMARK_CAPTURE(InitRelease, Amd, &sim::kFreeAmd);

void InitReleaseOwnWork(benchmark::State& state, const sim::FreeProfile* profile) {
    bench::FreeOs os(platform::DefaultOs());
    platform::SetOs(&os);
    InitAndRelease(*profile); // the CPUID leaves it asks for, asked once
    for (auto _ : state) {
        InitAndRelease(*profile);
    }
    platform::SetOs(nullptr);
}
BENCHMARK_CAPTURE(InitReleaseOwnWork, Intel, &sim::kFreeIntel);
BENCHMARK_CAPTURE(InitReleaseOwnWork, Amd, &sim::kFreeAmd);

} // namespace
