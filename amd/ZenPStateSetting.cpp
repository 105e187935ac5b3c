// Zen P-state ratio settings of the AM4APU, AM5APU, SP3r2 and SP3r3 models.
//
// Three ways to write a P-state:
// - register path: P-state n's register is read into the scratch pair and
//   written with the new codes in its low half (every other low bit 0) and
//   the high half read; then the P-state command sequence;
// - merge path: the same, but bits 31:14 of the low half read are kept;
// - SMN path: one word into the SMN P-state words 0, 1 and 2, each followed
//   by bit 31 of its companion word; no register, no command, no pause.
#include "amd/ZenPStateSetting.h"

#include "amd/AmdCodeNames.h"
#include "amd/Fam15hPState.h"
#include "amd/ZenPState.h"
#include "cpu/ReadFirmwareByte.h"
#include "cpu/ReadMsrPair.h"

namespace amd {

namespace {

constexpr float NO_CHANGE = -1.0f;
constexpr u32 PSTATE_SETTLE_MS = 100;
// Bits 31:14 of the old low half stay; the DFS becomes 8 and the FID is new.
constexpr u32 MERGE_KEEP_MASK = 0xFFFFC800;
constexpr u32 MERGE_DFS_8 = 0x800;

// Command 1, a pause, command 0: the processor leaves and re-enters
// P-state 0, taking up the new definition.
void PStateCommandSequence(CPU& cpu) {
    WritePStateCommand(cpu, 1);
    platform::GetOs().Sleep(PSTATE_SETTLE_MS);
    WritePStateCommand(cpu, 0);
}

void WritePStateRegister(CPU& cpu, u32 pstate, ZenCodes codes) {
    const u32 msr = MSR_PSTATE_DEF_0 + pstate;
    ReadMsrPair(cpu.m_hwTable, msr, &cpu.m_msrLow, &cpu.m_msrHigh);
    cpu.m_hwTable->WriteMsr(msr, ZenPStateLow(codes), cpu.m_msrHigh);
    PStateCommandSequence(cpu);
}

void MergePStateRegister(CPU& cpu, u32 pstate, float ratio) {
    u32 fid = 0;
    if (ratio == NO_CHANGE || !ZenMergeFid(ratio, &fid)) {
        return;
    }
    const u32 msr = MSR_PSTATE_DEF_0 + pstate;
    ReadMsrPair(cpu.m_hwTable, msr, &cpu.m_msrLow, &cpu.m_msrHigh);
    const u32 low = (cpu.m_msrLow & MERGE_KEEP_MASK) | MERGE_DFS_8 | fid;
    cpu.m_hwTable->WriteMsr(msr, low, cpu.m_msrHigh);
    PStateCommandSequence(cpu);
}

void WriteSmnPStateWords(CPU& cpu, u32 word) {
    for (u32 n = 0; n < 3; ++n) {
        const u32 address = SMN_PSTATE_WORD_0 + n * SMN_PSTATE_STRIDE;
        cpu.WriteSMU(address, SMN_PSTATE_WORD_KEEP, word);
        cpu.WriteSMU(address + SMN_COMPANION_OFFSET, SMN_COMPANION_KEEP, SMN_COMPANION_SET);
    }
}

u32 FirmwareVidFor(CPU& cpu, float ratio) {
    return ZenCappedVid(ratio,
                        ReadFirmwareByteOr(cpu.m_hwTable, FW_VID_CODE, FW_VID_CODE_FALLBACK));
}

// SetCPUMutilper's two ways for codes already made.
void WriteCodes(CPU& cpu, ZenCodes codes, float ratio, u8 altPath) {
    if (altPath != 0) {
        WriteSmnPStateWords(cpu, ZenSmnWord(codes, FirmwareVidFor(cpu, ratio)));
    } else {
        WritePStateRegister(cpu, 0, codes);
    }
}

bool AM4Codes(CodeNameRule codeName, float ratio, ZenCodes* codes) {
    return CodeNameContains(codeName, codename::kWordRaven) ? ZenRavenCodes(ratio, codes)
                                                            : ZenDivisorSearch(ratio, codes);
}

} // namespace

void AM4SetCPUMutilper(CPU& cpu, CodeNameRule codeName, float ratio, u8 altPath) {
    ZenCodes codes;
    if (ratio == NO_CHANGE || !AM4Codes(codeName, ratio, &codes)) {
        return;
    }
    WriteCodes(cpu, codes, ratio, altPath);
}

void AM4SetPStateRatio(CPU& cpu, CodeNameRule codeName, u32 pstate, float ratio) {
    ZenCodes codes;
    if (ratio == NO_CHANGE || !AM4Codes(codeName, ratio, &codes)) {
        return;
    }
    WritePStateRegister(cpu, pstate, codes);
}

void AM5SetCPUMutilper(CPU& cpu, CodeNameRule codeName, float ratio, u8 altPath) {
    if (ratio == NO_CHANGE) {
        return;
    }
    if (CodeNameContains(codeName, codename::kGranite)) {
        u32 word = 0;
        if (Family1AhWord(ratio, &word)) {
            WriteSmnPStateWords(cpu, word);
        }
        return;
    }
    ZenCodes codes;
    if (!ZenDivisorSearch(ratio, &codes)) {
        return;
    }
    WriteCodes(cpu, codes, ratio, altPath);
}

void AM5SetPStateRatio(CPU& cpu, u32 pstate, float ratio) {
    ZenCodes codes;
    if (ratio == NO_CHANGE || !ZenDivisorSearch(ratio, &codes)) {
        return;
    }
    WritePStateRegister(cpu, pstate, codes);
}

void SP3r2SetCPUMutilper(CPU& cpu, float ratio, u8 altPath) {
    ZenCodes codes;
    if (ratio == NO_CHANGE || !ZenRavenCodes(ratio, &codes)) {
        return;
    }
    WriteCodes(cpu, codes, ratio, altPath);
}

void SP3r3SetCPUMutilper(CPU& cpu, float ratio) {
    MergePStateRegister(cpu, 0, ratio);
}

void SP3r2SetPB1Ratio(CPU& cpu, float ratio) {
    MergePStateRegister(cpu, 1, ratio);
}

void SP3r2SetPB2Ratio(CPU& cpu, float ratio) {
    MergePStateRegister(cpu, 2, ratio);
}

} // namespace amd
