/*
 * Backs a host access table with two pieces of file-wide state: the profile that the MSR and PCI
 * reads answer from, and a counter that the entries raise. FreeTable stores the profile and
 * returns the same table each time, so a later call also changes what earlier pointers answer.
 * Nothing resets the counter, so a cost is measured as the difference of two FreeTableCalls
 * readings.
 */
#include "FreeTable.h"

namespace sim {

namespace {

FreeProfile g_profile = kFreeIntel;
uint64_t g_calls = 0;

void QUENMAR_CALL ReadIndexedByte(uint8_t* value, uint32_t, uint8_t) {
    ++g_calls;
    *value = 0;
}

void QUENMAR_CALL ReadMsr(uint32_t, uint32_t* low, uint32_t* high) {
    ++g_calls;
    *low = g_profile.msrLow;
    *high = g_profile.msrHigh;
}

void QUENMAR_CALL WriteMsr(uint32_t, uint32_t, uint32_t) {
    ++g_calls;
}

void QUENMAR_CALL ReadPhysicalMemory(uint32_t, void*, uint32_t) {
    ++g_calls;
}

void QUENMAR_CALL WritePhysicalValue(uint32_t, int64_t) {
    ++g_calls;
}

void QUENMAR_CALL ReadPhysicalDword(uint32_t, uint32_t* value) {
    ++g_calls;
    *value = 0;
}

void QUENMAR_CALL WritePhysicalDword(uint32_t, uint32_t) {
    ++g_calls;
}

void QUENMAR_CALL ReadPciConfig(uint8_t bus, uint8_t device, uint8_t, uint32_t offset,
                                uint32_t* value, uint32_t) {
    ++g_calls;
    uint32_t v = 0;
    // The function number is ignored: 00:1F.0 and 00:1F.3 both give the LPC bridge id at offset 0.
    if (bus == 0 && offset == 0) {
        v = device == 0 ? g_profile.hostBridge : device == 0x1F ? g_profile.lpcBridge : 0;
    }
    *value = v;
}

void QUENMAR_CALL WritePciConfig(uint8_t, uint8_t, uint8_t, uint32_t, uint32_t, uint32_t) {
    ++g_calls;
}

void QUENMAR_CALL ReleaseHardware() {
    ++g_calls;
}

// Entries are matched to the table's members by position, so their order must follow the
// declaration of HwAccessTable.
const HwAccessTable kTable = {
    nullptr,           nullptr,           nullptr,          nullptr,
    nullptr,           ReadIndexedByte,   nullptr,          ReadMsr,
    WriteMsr,          ReadPhysicalMemory, nullptr,         WritePhysicalValue,
    ReadPhysicalDword, WritePhysicalDword, ReadPciConfig,   WritePciConfig,
    ReleaseHardware,
};

} // namespace

const HwAccessTable* FreeTable(const FreeProfile& profile) {
    g_profile = profile;
    return &kTable;
}

uint64_t FreeTableCalls() {
    return g_calls;
}

} // namespace sim
