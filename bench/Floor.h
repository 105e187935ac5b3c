// The floor of a request's cost: what no design of a request can avoid.
// Taking and releasing an uncontended mutex, one virtual call, and inside
// it one call through the host's table.
#pragma once

#include <cstdint>

#include "HwAccessTable.h"

namespace bench {

class FloorModel {
public:
    explicit FloorModel(const HwAccessTable* table) : m_table(table) {}
    virtual ~FloorModel() = default;
    // One MSR read through the table; bits 22:16 of its low half.
    virtual uint32_t ReadTemperature();

private:
    const HwAccessTable* m_table;
};

// One round trip: lock, the virtual call, the result to *out, unlock. Defined
// in its own file, away from the model, so that nothing is devirtualised.
void FloorRoundTrip(FloorModel& model, uint32_t* out);

} // namespace bench
