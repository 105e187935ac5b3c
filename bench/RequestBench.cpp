// Export round trips of the common requests beside the floor, over a host
// table whose entries cost nothing and the real OS layer (no mailbox mutex
// exists, so each mailbox sequence tries to open it and runs unlocked).
#include <benchmark/benchmark.h>

#include "Floor.h"
#include "FreeLibrary.h"

namespace {

// Runs `request` once an iteration, with the library started over the free
// table of `profile` for the benchmark.
template <class Request>
void Serve(benchmark::State& state, const sim::FreeProfile& profile, Request request) {
    const bench::FreeLibrary library(profile);
    for (auto _ : state) {
        request();
    }
}

void Floor(benchmark::State& state) {
    bench::FloorModel model(sim::FreeTable(sim::kFreeIntel));
    uint32_t value = 0;
    for (auto _ : state) {
        bench::FloorRoundTrip(model, &value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(Floor);

void GetCPUCoreTempRequest(benchmark::State& state) {
    uint32_t value = 0;
    Serve(state, sim::kFreeIntel, [&] {
        GetCPUCoreTemp(&value);
        benchmark::DoNotOptimize(value);
    });
    // A library that did not start leaves the value as it was.
    if (value != 0x37) {
        state.SkipWithError("the library did not answer");
    }
}
BENCHMARK(GetCPUCoreTempRequest);

void GetCPUMaxMinRatioRequest(benchmark::State& state) {
    float maxRatio = 0;
    float minRatio = 0;
    Serve(state, sim::kFreeIntel, [&] {
        GetCPUMaxMinRatio(&maxRatio, &minRatio);
        benchmark::DoNotOptimize(maxRatio);
        benchmark::DoNotOptimize(minRatio);
    });
}
BENCHMARK(GetCPUMaxMinRatioRequest);

void GetMailBoxDataRequest(benchmark::State& state) {
    uint32_t data = 0;
    Serve(state, sim::kFreeIntel, [&] {
        GetMailBoxData(0x10, 0, 1, &data);
        benchmark::DoNotOptimize(data);
    });
}
BENCHMARK(GetMailBoxDataRequest);

void AmdReadSmuRequest(benchmark::State& state) {
    uint32_t value = 0;
    Serve(state, sim::kFreeAmd, [&] {
        AMD_READ_SMU(&value, 0x0005A000, 0);
        benchmark::DoNotOptimize(value);
    });
}
BENCHMARK(AmdReadSmuRequest);

// The code name: a fixed text of the model's class, handed out as a new BSTR
// that the host frees.
void GetCPUInfoRequest(benchmark::State& state) {
    uint32_t length = 0;
    Serve(state, sim::kFreeIntel, [&] {
        BSTR text = nullptr;
        GetCPUInfo(&text, 2);
        length = SysStringLen(text);
        SysFreeString(text);
    });
    state.counters["text_length"] = length;
}
BENCHMARK(GetCPUInfoRequest);

} // namespace
