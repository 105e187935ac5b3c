// CPUInitialization plus CPURelease without a map file, for an Intel and an
// AMD board, beside a replay of the OS-layer calls that the same pair makes:
// the difference between the two is the library's own work (the host's table
// entries cost nothing here).
#include <benchmark/benchmark.h>

#include "RecordingOs.h"
#include "quenmar.h"
#include "support/FreeTable.h"

namespace {

constexpr wchar_t kNoMapDirectory[] = L"/nonexistent-quenmar-bench";

void InitAndRelease(const sim::FreeProfile& profile) {
    CPUInitialization(kNoMapDirectory, sim::FreeTable(profile));
    CPURelease();
}

void InitRelease(benchmark::State& state, const sim::FreeProfile* profile) {
    const uint64_t callsBefore = sim::FreeTableCalls();
    for (auto _ : state) {
        InitAndRelease(*profile);
    }
    state.counters["table_calls"] = benchmark::Counter(
        static_cast<double>(sim::FreeTableCalls() - callsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(InitRelease, Intel, &sim::kFreeIntel);
BENCHMARK_CAPTURE(InitRelease, Amd, &sim::kFreeAmd);

void InitReleaseOsCallsOnly(benchmark::State& state, const sim::FreeProfile* profile) {
    bench::RecordingOs recorder(platform::DefaultOs());
    platform::SetOs(&recorder);
    recorder.StartRecording();
    InitAndRelease(*profile);
    recorder.StopRecording();
    platform::SetOs(nullptr);
    for (auto _ : state) {
        recorder.Replay();
    }
    state.counters["os_calls"] = static_cast<double>(recorder.CallCount());
}
BENCHMARK_CAPTURE(InitReleaseOsCallsOnly, Intel, &sim::kFreeIntel);
BENCHMARK_CAPTURE(InitReleaseOsCallsOnly, Amd, &sim::kFreeAmd);

} // namespace
