/* Quenmar: the host's table of hardware-access functions.
 *
 * The host fills one table and passes its address to CPUInitialization. The
 * library keeps the pointer (not a copy) and calls the entries until
 * CPURelease has returned. Entry n lives at byte n * 8. Entries 0 to 4, 6 and
 * 10 are reserved and never called. No result of an entry is read: a failed
 * access leaves the destination as the library initialised it (zero).
 *
 * What the library asks of every entry:
 * - It returns to its caller. It may not end by a C++ exception, a structured
 *   (SEH) exception or a longjmp: while an entry runs, the library holds its
 *   process-wide request lock (an entry is called only from inside
 *   CPUInitialization, a request or CPURelease), and inside an
 *   overclocking-mailbox sequence also the named mutex
 *   "Global\Access_Intel_OC_Mailbox" when it exists. An entry that does not
 *   return leaves both held: every later call into the library, from any
 *   thread, then waits for ever, and other programs that use that mutex
 *   find it held.
 * - It does not call the library. Such a call comes from the thread that
 *   holds the request lock; it is turned away and does nothing
 *   (CPUInitialization returns 0) and leaves the caller's results as they
 *   were. */
#ifndef QUENMAR_HW_ACCESS_TABLE_H
#define QUENMAR_HW_ACCESS_TABLE_H

#include <stdint.h>

#if defined(_WIN32)
#define QUENMAR_CALL __stdcall
#else
#define QUENMAR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The fixed value passed as the last argument of every PCI configuration
 * access; host and library agree on it and it reaches no other entry. */
enum { PciAccessCode = 0x51434931 };

typedef struct HwAccessTable {
    void* reserved0;
    void* reserved1;
    void* reserved2;
    void* reserved3;
    void* reserved4;
    /* 5: *value = byte `index` behind the index/data port pair at indexPort
     * (always 0x72, the upper bank of the clock's CMOS memory). */
    void(QUENMAR_CALL* ReadIndexedByte)(uint8_t* value, uint32_t indexPort, uint8_t index);
    void* reserved6;
    /* 7: bits 31:0 of the MSR into *low, bits 63:32 into *high. */
    void(QUENMAR_CALL* ReadMsr)(uint32_t msr, uint32_t* low, uint32_t* high);
    /* 8 */
    void(QUENMAR_CALL* WriteMsr)(uint32_t msr, uint32_t low, uint32_t high);
    /* 9: size bytes of physical memory into buffer (size is always 4). */
    void(QUENMAR_CALL* ReadPhysicalMemory)(uint32_t address, void* buffer, uint32_t size);
    void* reserved10;
    /* 11 */
    void(QUENMAR_CALL* WritePhysicalValue)(uint32_t address, int64_t value);
    /* 12 */
    void(QUENMAR_CALL* ReadPhysicalDword)(uint32_t address, uint32_t* value);
    /* 13 */
    void(QUENMAR_CALL* WritePhysicalDword)(uint32_t address, uint32_t value);
    /* 14 */
    void(QUENMAR_CALL* ReadPciConfig)(uint8_t bus, uint8_t device, uint8_t function,
                                      uint32_t offset, uint32_t* value, uint32_t accessCode);
    /* 15 */
    void(QUENMAR_CALL* WritePciConfig)(uint8_t bus, uint8_t device, uint8_t function,
                                       uint32_t offset, uint32_t value, uint32_t accessCode);
    /* 16: called once when the processor-model object is destroyed. */
    void(QUENMAR_CALL* ReleaseHardware)(void);
} HwAccessTable;

#ifdef __cplusplus
}
#endif

#endif
