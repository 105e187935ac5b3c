// TVB clip bodies shared by the hybrid Intel models.
#include "intel/TVBFreqClip.h"

namespace {

constexpr int TVB_CLIP_BIT = 2;

} // namespace

namespace intel {

void AlderLakeGetTVBFreqClip(CPU& cpu, u32* on) {
    const bool ran = cpu.RunOcMailboxSequence([&] { cpu.OcMailboxRead(OC_CMD_READ_SWITCHES, 0); });
    if (!ran) {
        // Nothing was read: the switch is not reported as set.
        *on = 0;
        return;
    }
    *on = (cpu.m_msrLow & cpu.BuildBitMask(TVB_CLIP_BIT, TVB_CLIP_BIT, false)) >> TVB_CLIP_BIT;
}

void AlderLakeSetTVBFreqClip(CPU& cpu, int on) {
    // Any positive value sets the switch; 0 and negative values clear it, so
    // that nothing but bit 2 is changed.
    const u32 clip = on >= 1 ? 1u << TVB_CLIP_BIT : 0u;
    cpu.RunOcMailboxSequence([&] {
        cpu.OcMailboxRead(OC_CMD_READ_SWITCHES, 0);
        // A reply with a non-zero status carries no valid word to build on.
        if (!cpu.OcMailboxReplyOk()) {
            return;
        }
        const u32 word = (cpu.m_msrLow & cpu.BuildBitMask(TVB_CLIP_BIT, TVB_CLIP_BIT, true)) | clip;
        cpu.OcMailboxWrite(OC_CMD_WRITE_SWITCHES, 0, word);
    });
}

} // namespace intel
