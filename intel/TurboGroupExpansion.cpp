// Group expansion of a grouped turbo-ratio register pair into the 32-entry
// turbo-ratio table.
#include "intel/TurboGroupExpansion.h"

namespace intel {

namespace {
constexpr unsigned TABLE_ENTRIES = 32;
constexpr unsigned GROUPS = 8;
} // namespace

RegisterBytes SplitRegisterBytes(uint32_t low, uint32_t high) {
    RegisterBytes bytes{};
    for (unsigned k = 0; k < 4; ++k) {
        bytes.byte[k] = static_cast<uint8_t>(low >> (8 * k));
        bytes.byte[k + 4] = static_cast<uint8_t>(high >> (8 * k));
    }
    return bytes;
}

void ExpandTurboGroups(const uint8_t ratios[8], const uint8_t counts[8], uint8_t table[32]) {
    // Group 0 starts at entry 0 and runs up to its count, at most to the
    // table's end.
    for (unsigned i = 0; i < counts[0] && i < TABLE_ENTRIES; ++i) {
        table[i] = ratios[0];
    }
    // Each further group starts at its predecessor's count (not at the
    // highest entry written so far). One that would start at entry 0 writes
    // nothing, and none runs past the table.
    for (unsigned k = 1; k < GROUPS; ++k) {
        const unsigned begin = counts[k - 1];
        const unsigned end = counts[k];
        if (begin >= end || begin == 0) {
            continue;
        }
        for (unsigned i = begin; i < end && i < TABLE_ENTRIES; ++i) {
            table[i] = ratios[k];
        }
    }
    // The tail: the last group's ratio from its count to the table's end.
    const unsigned tailBegin = counts[GROUPS - 1];
    if (tailBegin != 0) {
        for (unsigned i = tailBegin; i < TABLE_ENTRIES; ++i) {
            table[i] = ratios[GROUPS - 1];
        }
    }
}

} // namespace intel
