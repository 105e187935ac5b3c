// SmbiosReader: the machine's raw SMBIOS structure table, read through WMI,
// and the first baseboard (type 2) structure in it.
#pragma once

#include <cstdint>
#include <memory>

using u8 = uint8_t;
using u32 = uint32_t;

// The reader's view of the first baseboard structure. Every pointer points
// into the reader's copy of the table and is valid only while that reader
// exists.
struct BaseboardInfo {
    u8 type;
    u8 length;
    uint16_t handle;
    u8 manufacturer;
    u8 product;
    u8 version;
    u8 serialNumber;
    u8 assetTag;
    u8 featureFlags;
    u8 locationInChassis;
    uint16_t chassisHandle;
    u8 boardType;
    u8 containedObjectCount;
    // Entry i points at the first (low) byte of the i-th little-endian 16-bit
    // contained object handle in the table; entries beyond the count, and
    // those whose two bytes do not lie inside the table, are null.
    const u8* containedHandles[255];
    // NUL-terminated strings of the structure's string set; null when the
    // string number is 0 or names no string of the set.
    const char* manufacturerText;
    const char* productText;
    const char* versionText;
    const char* serialNumberText;
    const char* assetTagText;
    const char* locationInChassisText;
};

class SmbiosReader {
public:
    SmbiosReader() = default;
    ~SmbiosReader() = default;
    SmbiosReader(const SmbiosReader&) = delete;
    SmbiosReader& operator=(const SmbiosReader&) = delete;

    // Copies the raw table of "MSSMBios_RawSMBiosTables" in "ROOT\WMI" into
    // the reader: 1 on success, 0 on any failure (nothing kept). Brings its
    // own COM on the calling thread for the read (WmiComScope).
    int ReadRawSmbiosTable();

    // Finds the first type-2 structure of the table and fills `out`: 1 when
    // found, 0 when the table holds none (`out` untouched).
    int ParseBaseboardInfo(BaseboardInfo* out);

    u8 m_majorVersion = 0;
    u8 m_minorVersion = 0;
    std::unique_ptr<u8[]> m_data;
    u32 m_size = 0;

private:
    u8 ByteAt(uint64_t offset) const { return offset < m_size ? m_data[offset] : 0; }
    const char* StringAt(u32 setStart, u8 number) const;
};
