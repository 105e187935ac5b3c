/* The public header is plain C: this file only has to compile. */
#include <stddef.h>

#include "quenmar.h"

/* Offsets are the entry's index times 8 bytes, so entry 5 must start at byte 40. Only some entries
   are pinned by name, but one added, removed or resized between two pinned ones shifts the later
   one and stops the build. */
_Static_assert(offsetof(HwAccessTable, ReadIndexedByte) == 5 * 8, "entry 5");
_Static_assert(offsetof(HwAccessTable, ReadMsr) == 7 * 8, "entry 7");
_Static_assert(offsetof(HwAccessTable, WriteMsr) == 8 * 8, "entry 8");
_Static_assert(offsetof(HwAccessTable, ReadPhysicalMemory) == 9 * 8, "entry 9");
_Static_assert(offsetof(HwAccessTable, WritePhysicalValue) == 11 * 8, "entry 11");
_Static_assert(offsetof(HwAccessTable, ReadPhysicalDword) == 12 * 8, "entry 12");
_Static_assert(offsetof(HwAccessTable, WritePhysicalDword) == 13 * 8, "entry 13");
_Static_assert(offsetof(HwAccessTable, ReadPciConfig) == 14 * 8, "entry 14");
_Static_assert(offsetof(HwAccessTable, WritePciConfig) == 15 * 8, "entry 15");
_Static_assert(offsetof(HwAccessTable, ReleaseHardware) == 16 * 8, "entry 16");
/* 17 * 8 is 136 bytes, and ReleaseHardware starts at 128, so it has to be the last entry. This
   catches an entry appended after it, which no offset check would notice. */
_Static_assert(sizeof(HwAccessTable) == 17 * 8, "17 entries");

/* Every export called with arguments of its declared types; never run. */
void quenmar_c_header_calls(void);
/* External linkage keeps the compiler from reporting an unused static function, and the prototype
   above satisfies checks for missing ones. */
void quenmar_c_header_calls(void) {
    uint32_t u = 0;
    float f = 0.0f;
    double d = 0.0;
    uint8_t b = 0;
    uint8_t table[32] = {0};
    uint8_t map[64] = {0};
    BSTR text = NULL;
    HwAccessTable hw = {0};
    b = CPUInitialization(L".", &hw);
    GetCPUInfo(&text, 1);
    GetCPUCoreAndThread(&u, &u);
    GetCoreNum(&u);
    GetCurrentCPUInfo(map);
    GetHmpCPUInfo(&u, &u, &u, &u, &u, &u);
    bAM3Plus(&b);
    bX3DCPU(&b);
    GetCPUMutilper(&f);
    GetCPUsetMutilper(&f);
    SetCPUMutilper(f, b, b);
    GetCPUMaxMinRatio(&f, &f);
    GetCPUTurboRatio(&u, table);
    SetCPUTurboRatio(0, b);
    GetAtomTurboRatio(table);
    SetCPUAtomTurboRatio(0, b);
    GetCPUPerCoreRatio(&u);
    GetRingMutilper(&f);
    GetRingsetMutilper(&f);
    SetRingMutilper(f);
    SetPB0Ratio(f);
    SetPB1Ratio(f);
    SetPB2Ratio(f);
    ChangPSate();
    GetCoreClock(&d);
    GetAPUFrequency(&f);
    SetCPUEIST(b);
    SetCPUTurboBoost(b);
    GetPowerLimit(&u, &u, &u);
    SetPowerLimit(1, 2, 3);
    GetTDP(&u);
    GetCurrentLimit(&u);
    SetCurrentLimit(u);
    GetTVBFreqClip(&u);
    SetTVBFreqClip(1);
    GetCPUCoreTemp(&u);
    GetCPUCoreTempTjmax(&u);
    GetMailBoxData(u, u, b, &u);
    SetMailBoxData(u, u, u, b);
    GetMailBoxOffsetData(u, &u);
    SetMailBoxOffsetData(u, u);
    AMD_READ_SMU(&u, u, u);
    AMD_WRITE_SMU(u, u, u);
    CPURelease();
    /* SysFreeString accepts NULL, the value text starts with, so this call is valid even when no
       string was stored. */
    SysFreeString(text);
}
