// Export round trips of the common requests beside the floor, over a host
// table whose entries cost nothing and the real OS layer (no mailbox mutex
// exists, so mailbox sequences run unlocked).
#include <benchmark/benchmark.h>

#include "Floor.h"
#include "quenmar.h"
#include "support/FreeTable.h"

namespace {

// No map file lives here, so initialisation reads no board identity.
constexpr wchar_t kNoMapDirectory[] = L"/nonexistent-quenmar-bench";

// The library started over the free table for one benchmark.
class Library {
public:
    explicit Library(const sim::FreeProfile& profile) {
        m_ok = CPUInitialization(kNoMapDirectory, sim::FreeTable(profile)) != 0;
    }
    ~Library() { CPURelease(); }
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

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
    Library library(sim::kFreeIntel);
    uint32_t value = 0;
    for (auto _ : state) {
        GetCPUCoreTemp(&value);
        benchmark::DoNotOptimize(value);
    }
    if (!library.Ok() || value != 0x37) {
        state.SkipWithError("the library did not answer");
    }
}
BENCHMARK(GetCPUCoreTempRequest);

void GetCPUMaxMinRatioRequest(benchmark::State& state) {
    Library library(sim::kFreeIntel);
    float maxRatio = 0;
    float minRatio = 0;
    for (auto _ : state) {
        GetCPUMaxMinRatio(&maxRatio, &minRatio);
        benchmark::DoNotOptimize(maxRatio);
        benchmark::DoNotOptimize(minRatio);
    }
}
BENCHMARK(GetCPUMaxMinRatioRequest);

void GetMailBoxDataRequest(benchmark::State& state) {
    Library library(sim::kFreeIntel);
    uint32_t data = 0;
    for (auto _ : state) {
        GetMailBoxData(0x10, 0, 1, &data);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(GetMailBoxDataRequest);

void AmdReadSmuRequest(benchmark::State& state) {
    Library library(sim::kFreeAmd);
    uint32_t value = 0;
    for (auto _ : state) {
        AMD_READ_SMU(&value, 0x0005A000, 0);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(AmdReadSmuRequest);

// The code name: a fixed text of the model's class, handed out as a new BSTR
// that the host frees.
void GetCPUInfoRequest(benchmark::State& state) {
    Library library(sim::kFreeIntel);
    uint32_t length = 0;
    for (auto _ : state) {
        BSTR text = nullptr;
        GetCPUInfo(&text, 2);
        length = SysStringLen(text);
        SysFreeString(text);
    }
    state.counters["text_length"] = length;
}
BENCHMARK(GetCPUInfoRequest);

} // namespace
