// ReadFirmwareByte: one board-firmware byte of the upper bank of the
// real-time clock's non-volatile memory, read through the host's table.
#pragma once

#include <cstdint>

#include "HwAccessTable.h"

// The index port of the upper bank.
constexpr uint32_t FIRMWARE_BYTE_PORT = 0x72;

// The byte starts from 0, so a read that the host leaves unanswered gives 0.
// Fallbacks between bytes are the caller's: each operation names its own.
uint8_t ReadFirmwareByte(const HwAccessTable* table, uint8_t index);
// The byte at `index`, or the byte at `fallbackIndex` when it reads 0 (the
// fallback used unchanged, 0 included).
uint8_t ReadFirmwareByteOr(const HwAccessTable* table, uint8_t index, uint8_t fallbackIndex);
