// Builders of raw SMBIOS table bytes, for the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fake {

using Bytes = std::vector<uint8_t>;

// One structure: type, length byte (the size of header + formatted), the
// handle, the formatted bytes after the 4-byte header, then the string set
// (the strings, each NUL-terminated, and the closing NUL; two NULs when
// there are none).
Bytes SmbiosStructure(uint8_t type, uint16_t handle, const Bytes& formatted,
                      const std::vector<std::string>& strings);

// A type-2 structure of the standard 0x0F bytes with the strings
// manufacturer, product, version, serial (numbers 1 to 4, or 0 for an empty
// text), no asset tag or location.
Bytes BaseboardStructure(uint16_t handle, const std::string& manufacturer,
                         const std::string& product, const std::string& version = "",
                         const std::string& serial = "");

// The end-of-table structure (type 127).
Bytes EndOfTable(uint16_t handle = 0xFEFF);

Bytes Concat(const std::vector<Bytes>& parts);

} // namespace fake
