// ReadMsrPair: one MSR read into two destinations through zeroed halves.
#include "cpu/ReadMsrPair.h"

void ReadMsrPair(const HwAccessTable* table, uint32_t msr, uint32_t* low, uint32_t* high) {
    uint32_t readLow = 0;
    uint32_t readHigh = 0;
    table->ReadMsr(msr, &readLow, &readHigh);
    *low = readLow;
    *high = readHigh;
}
