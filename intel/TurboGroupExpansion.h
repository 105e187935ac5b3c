// Group expansion of a grouped turbo-ratio register pair into the 32-entry
// turbo-ratio table. Shared by every model whose turbo registers hold eight
// group ratios and eight group counts (SkyLakeCPU, SkyLakeCPU_X, AlderLakeCPU,
// ArrowLakeCPU).
#pragma once

#include <cstdint>

namespace intel {

// The eight bytes of a register value, byte k being bits 8k+7:8k (bytes 0..3
// from the low half, 4..7 from the high half).
struct RegisterBytes {
    uint8_t byte[8];
};
RegisterBytes SplitRegisterBytes(uint32_t low, uint32_t high);

// Expands eight group ratios r[0..7] and eight group counts c[0..7] into
// table t[0..31]: group k covers the entries from c[k-1] (0 for group 0) up
// to c[k]; a group whose count is not above its predecessor's is skipped;
// groups 1 to 7 and the tail after the last group (r[7] from c[7] up to
// entry 31) never write entry 0. Entries that no group reaches are left as
// they were. Never writes outside t[0..31], whatever the counts.
void ExpandTurboGroups(const uint8_t ratios[8], const uint8_t counts[8], uint8_t table[32]);

} // namespace intel
