// ReadFirmwareByte: one firmware byte behind index port 0x72, zeroed first.
#include "cpu/ReadFirmwareByte.h"

uint8_t ReadFirmwareByte(const HwAccessTable* table, uint8_t index) {
    uint8_t value = 0;
    table->ReadIndexedByte(&value, FIRMWARE_BYTE_PORT, index);
    return value;
}

uint8_t ReadFirmwareByteOr(const HwAccessTable* table, uint8_t index, uint8_t fallbackIndex) {
    const uint8_t value = ReadFirmwareByte(table, index);
    return value != 0 ? value : ReadFirmwareByte(table, fallbackIndex);
}
