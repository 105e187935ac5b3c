/*
 * Performs one locked reading: a file-wide mutex serialises callers while the model takes a
 * seven-bit field from an MSR.
 */
#include "Floor.h"

#include <mutex>

namespace bench {

namespace {
std::mutex g_floorMutex;
}

uint32_t FloorModel::ReadTemperature() {
    uint32_t low = 0;
    uint32_t high = 0;
    m_table->ReadMsr(0x19C, &low, &high);
    return (low >> 16) & 0x7F;
}

void FloorRoundTrip(FloorModel& model, uint32_t* out) {
    std::lock_guard<std::mutex> lock(g_floorMutex);
    *out = model.ReadTemperature();
}

} // namespace bench
