// Fuzz target: SmbiosReader::ParseBaseboardInfo over any table that WMI may
// hand over. Every pointer the parse gives must lie inside the table, each
// text with its closing NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "detect/SmbiosReader.h"
#include "support/FakeOs.h"

namespace {

// The whole range must fit, and ending exactly at the table's end is allowed. In a 10-byte table,
// 2 bytes at offset 8 pass, but at offset 9 they would end at 11 and fail.
bool Inside(const SmbiosReader& reader, const void* p, size_t bytes) {
    const auto* begin = reader.m_data.get();
    const auto* at = static_cast<const u8*>(p);
    return at >= begin && at + bytes <= begin + reader.m_size;
}

// Null counts as an absent text and passes. An empty text traps, so the parser has to report one
// as null.
void CheckText(const SmbiosReader& reader, const char* text) {
    if (text == nullptr) {
        return;
    }
    if (!Inside(reader, text, 1)) {
        __builtin_trap();
    }
    // The check above guarantees at least one byte here, so the subtraction can't wrap and the
    // search stays within the table.
    const size_t room = reader.m_data.get() + reader.m_size - reinterpret_cast<const u8*>(text);
    if (std::memchr(text, 0, room) == nullptr || text[0] == 0) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::FakeOs os;
    // The fake refuses a WMI locator by default until COM is initialised on the calling thread.
    os.CoInitialize();
    fake::WmiInstance instance;
    instance.properties[L"SmbiosMajorVersion"] = fake::UI1Variant(3);
    instance.properties[L"SmbiosMinorVersion"] = fake::UI1Variant(4);
    instance.properties[L"SMBiosData"] =
        fake::ByteArrayVariant(std::vector<uint8_t>(data, data + size));
    os.AddWmiInstance(L"ROOT\\WMI", L"MSSMBios_RawSMBiosTables", std::move(instance));

    SmbiosReader reader;
    // The read must succeed for every input, even an empty one, and must have released all its WMI
    // objects.
    if (reader.ReadRawSmbiosTable() != 1 || reader.m_size != size || os.LiveWmiObjects() != 0) {
        __builtin_trap();
    }
    BaseboardInfo info;
    // The non-zero fill exposes pointer fields that the parser leaves unset, because they are then
    // neither null nor inside the table.
    std::memset(&info, 0x5A, sizeof info);
    if (reader.ParseBaseboardInfo(&info) == 0) {
        return 0;
    }
    if (info.type != 2) {
        __builtin_trap();
    }
    for (int i = 0; i < 255; ++i) {
        // With a count of 3, slots 0 to 2 may be null or point at two bytes in the table, while
        // slots 3 to 254 must be null.
        if (info.containedHandles[i] != nullptr &&
            (i >= info.containedObjectCount || !Inside(reader, info.containedHandles[i], 2))) {
            __builtin_trap();
        }
    }
    for (const char* text :
         {info.manufacturerText, info.productText, info.versionText, info.serialNumberText,
          info.assetTagText, info.locationInChassisText}) {
        CheckText(reader, text);
    }
    return 0;
}
