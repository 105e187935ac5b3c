// The SMBIOS walk to the baseboard structure over tables of 1, 10 and 100 KB:
// filler structures first, the baseboard last, so the walk crosses the
// whole table.
#include <benchmark/benchmark.h>

#include <cstring>

#include "detect/SmbiosReader.h"
#include "support/SmbiosBytes.h"

namespace {

using fake::Bytes;

// About `size` bytes: memory-device structures (type 17) with a few
// strings, then the baseboard and the end of the table.
Bytes Table(size_t size) {
    Bytes table;
    uint16_t handle = 0x10;
    while (table.size() + 128 < size) {
        const Bytes memoryDevice = fake::SmbiosStructure(17, handle++, Bytes(0x24, 0x11),
                                                         {"DIMM_A1", "BANK 0", "Maker", "0123"});
        table.insert(table.end(), memoryDevice.begin(), memoryDevice.end());
    }
    return fake::Concat({table, fake::BaseboardStructure(handle, "Maker", "RV-B450", "1.0", "S123"),
                         fake::EndOfTable()});
}

void SmbiosWalk(benchmark::State& state) {
    const Bytes bytes = Table(static_cast<size_t>(state.range(0)) * 1024);
    SmbiosReader reader;
    reader.m_data = std::make_unique<u8[]>(bytes.size());
    std::memcpy(reader.m_data.get(), bytes.data(), bytes.size());
    reader.m_size = static_cast<u32>(bytes.size());
    BaseboardInfo info{};
    for (auto _ : state) {
        const int found = reader.ParseBaseboardInfo(&info);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(info);
    }
    if (reader.ParseBaseboardInfo(&info) != 1 || info.productText == nullptr ||
        std::strcmp(info.productText, "RV-B450") != 0) {
        state.SkipWithError("the baseboard was not found");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
BENCHMARK(SmbiosWalk)->Arg(1)->Arg(10)->Arg(100);

} // namespace
