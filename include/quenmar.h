/* Quenmar: processor-control library, exported interface.
 *
 * Every function but CPUInitialization returns nothing; results travel through
 * out-pointers, each written only when non-null. Texts come back as BSTRs that
 * the caller frees with SysFreeString. Tables are caller-supplied buffers of
 * 32 bytes (turbo ratios) or 64 bytes (core-type map). */
#ifndef QUENMAR_H
#define QUENMAR_H

#include <stddef.h>
#include <stdint.h>

#include "HwAccessTable.h"

#if defined(_WIN32)
#include <wtypes.h>
#else
#include "QmBstr.h"
#endif

#if defined(QUENMAR_BUILDING_LIBRARY)
#if defined(_WIN32)
#define QUENMAR_API
#else
/* Keeps these names visible to dlsym even when the library is built with hidden symbols; a host
   that loads it at run time finds them by their unmangled C names. */
#define QUENMAR_API __attribute__((visibility("default")))
#endif
#else
#define QUENMAR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Lifetime */
QUENMAR_API uint8_t QUENMAR_CALL CPUInitialization(const wchar_t* directory,
                                                   const HwAccessTable* hwTable);
/* Call this before unloading the library: destroying the model object calls the host's
   ReleaseHardware entry, so the table and the code behind it must still exist. */
QUENMAR_API void QUENMAR_CALL CPURelease(void);

/* Identification */
QUENMAR_API void QUENMAR_CALL GetCPUInfo(BSTR* text, int item);
/* Intel models count from MSR 0x35, with cores in bits 31:16 and threads in bits 15:0: 0x00100018
   gives 16 cores and 24 threads. */
QUENMAR_API void QUENMAR_CALL GetCPUCoreAndThread(uint32_t* cores, uint32_t* threads);
QUENMAR_API void QUENMAR_CALL GetCoreNum(uint32_t* value);
/* An array parameter is really a pointer, so the compiler accepts a shorter buffer; providing all
   64 bytes is up to the caller. */
QUENMAR_API void QUENMAR_CALL GetCurrentCPUInfo(uint8_t map[64]);
/* The first two results follow from the device id and the other four from counting, so the two
   sets can differ. */
QUENMAR_API void QUENMAR_CALL GetHmpCPUInfo(uint32_t* performanceCoresByDeviceId,
                                            uint32_t* atomCoresByDeviceId,
                                            uint32_t* performanceCores,
                                            uint32_t* performanceThreads, uint32_t* atomCores,
                                            uint32_t* atomThreads);
QUENMAR_API void QUENMAR_CALL bAM3Plus(uint8_t* value);
QUENMAR_API void QUENMAR_CALL bX3DCPU(uint8_t* value);

/* Ratios and clocks */
QUENMAR_API void QUENMAR_CALL GetCPUMutilper(float* ratio);
QUENMAR_API void QUENMAR_CALL GetCPUsetMutilper(float* ratio);
QUENMAR_API void QUENMAR_CALL SetCPUMutilper(float ratio, uint8_t altPath, uint8_t maxRatio);
/* The maximum here is the guaranteed ratio without turbo, as the demo host labels it; turbo ratios
   come from GetCPUTurboRatio. */
QUENMAR_API void QUENMAR_CALL GetCPUMaxMinRatio(float* maxRatio, float* minRatio);
QUENMAR_API void QUENMAR_CALL GetCPUTurboRatio(uint32_t* maxRatio, uint8_t ratios[32]);
QUENMAR_API void QUENMAR_CALL SetCPUTurboRatio(int index, uint8_t ratio);
QUENMAR_API void QUENMAR_CALL GetAtomTurboRatio(uint8_t ratios[32]);
QUENMAR_API void QUENMAR_CALL SetCPUAtomTurboRatio(int index, uint8_t ratio);
QUENMAR_API void QUENMAR_CALL GetCPUPerCoreRatio(uint32_t* ratio);
QUENMAR_API void QUENMAR_CALL GetRingMutilper(float* ratio);
QUENMAR_API void QUENMAR_CALL GetRingsetMutilper(float* ratio);
QUENMAR_API void QUENMAR_CALL SetRingMutilper(float ratio);
QUENMAR_API void QUENMAR_CALL SetPB0Ratio(float ratio);
QUENMAR_API void QUENMAR_CALL SetPB1Ratio(float ratio);
QUENMAR_API void QUENMAR_CALL SetPB2Ratio(float ratio);
QUENMAR_API void QUENMAR_CALL ChangPSate(void);
QUENMAR_API void QUENMAR_CALL GetCoreClock(double* mhz);
QUENMAR_API void QUENMAR_CALL GetAPUFrequency(float* mhz);
QUENMAR_API void QUENMAR_CALL SetCPUEIST(uint8_t enable);
QUENMAR_API void QUENMAR_CALL SetCPUTurboBoost(uint8_t flag);

/* Limits and thermals */
QUENMAR_API void QUENMAR_CALL GetPowerLimit(uint32_t* pl2Watts, uint32_t* pl1Watts,
                                            uint32_t* pl1WindowSeconds);
/* PL2 comes before PL1, as in GetPowerLimit; swapped arguments still compile. */
QUENMAR_API void QUENMAR_CALL SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds);
QUENMAR_API void QUENMAR_CALL GetTDP(uint32_t* watts);
QUENMAR_API void QUENMAR_CALL GetCurrentLimit(uint32_t* amps);
QUENMAR_API void QUENMAR_CALL SetCurrentLimit(uint32_t amps);
QUENMAR_API void QUENMAR_CALL GetTVBFreqClip(uint32_t* on);
QUENMAR_API void QUENMAR_CALL SetTVBFreqClip(int on);
/* On Intel models this is the distance below TjMax, not a temperature: a readout of 55 with a
   TjMax of 100 means 45 degrees Celsius. */
QUENMAR_API void QUENMAR_CALL GetCPUCoreTemp(uint32_t* value);
QUENMAR_API void QUENMAR_CALL GetCPUCoreTempTjmax(uint32_t* value);

/* Raw register access */
QUENMAR_API void QUENMAR_CALL GetMailBoxData(uint32_t command, uint32_t param, uint8_t raw,
                                             uint32_t* data);
/* No status comes back, so read the value again to learn what was applied. On Arrow Lake a non-raw
   raise that is refused as too high is retried lower, except for the ICCMAX command: going from 50
   to 60 tries 60, then 55, then 50. */
QUENMAR_API void QUENMAR_CALL SetMailBoxData(uint32_t command, uint32_t param, uint32_t value,
                                             uint8_t raw);
QUENMAR_API void QUENMAR_CALL GetMailBoxOffsetData(uint32_t domain, uint32_t* offset);
QUENMAR_API void QUENMAR_CALL SetMailBoxOffsetData(uint32_t domain, uint32_t offset);
QUENMAR_API void QUENMAR_CALL AMD_READ_SMU(uint32_t* value, uint32_t address, uint32_t die);
QUENMAR_API void QUENMAR_CALL AMD_WRITE_SMU(uint32_t address, uint32_t andMask, uint32_t orBits);

#ifdef __cplusplus
}
#endif

#endif
