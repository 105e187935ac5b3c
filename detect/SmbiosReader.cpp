// SmbiosReader: the raw SMBIOS table from WMI and the baseboard structure in
// it. The table comes from outside the library: every step of the walk and
// of the string lookup stays inside its m_size bytes.
#include "detect/SmbiosReader.h"

#include <cstring>
#include <limits>

#include "detect/WmiComScope.h"
#include "detect/WmiLimits.h"
#include "platform/Os.h"

namespace {

constexpr u8 SMBIOS_TYPE_BASEBOARD = 2;

} // namespace

int SmbiosReader::ReadRawSmbiosTable() {
    platform::Os& os = platform::GetOs();
    // Declared in acquisition order, so that every outcome releases the class
    // object, the enumerator, the services proxy and the locator in turn,
    // and COM last, once they are all gone.
    const WmiComScope com;
    std::unique_ptr<platform::WmiLocator> locator = os.CreateWmiLocator();
    if (!locator) {
        return 0;
    }
    std::unique_ptr<platform::WmiServices> services = locator->ConnectServer(L"ROOT\\WMI");
    if (!services) {
        return 0;
    }
    if (!services->SetProxyBlanket(platform::RPC_C_AUTHN_WINNT, platform::RPC_C_AUTHZ_NONE,
                                   platform::RPC_C_AUTHN_LEVEL_CALL,
                                   platform::RPC_C_IMP_LEVEL_IMPERSONATE, platform::EOAC_NONE)) {
        return 0;
    }
    std::unique_ptr<platform::WmiEnumerator> enumerator =
        services->CreateInstanceEnum(L"MSSMBios_RawSMBiosTables", WMI_ENUMERATION_FLAGS);
    if (!enumerator) {
        return 0;
    }
    std::unique_ptr<platform::WmiClassObject> object;
    if (!enumerator->Next(WMI_NEXT_TIMEOUT_MS, object) || !object) {
        return 0;
    }

    platform::Variant value;
    if (!object->Get(L"SmbiosMajorVersion", value)) {
        return 0;
    }
    m_majorVersion = value.Byte();
    value = platform::Variant{};
    if (!object->Get(L"SmbiosMinorVersion", value)) {
        return 0;
    }
    m_minorVersion = value.Byte();
    value = platform::Variant{};
    if (!object->Get(L"SMBiosData", value) || value.vt != (platform::VT_ARRAY | platform::VT_UI1) ||
        value.bytes.size() > std::numeric_limits<u32>::max()) {
        return 0;
    }
    const u32 size = static_cast<u32>(value.bytes.size());
    std::unique_ptr<u8[]> data(new u8[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(data.get(), value.bytes.data(), size);
    }
    m_data = std::move(data);
    m_size = size;
    return 1;
}

// The string `number` (1 = first) of the set that begins at setStart, or null
// when the number is 0, the set ends before it, or the string is not closed
// by a NUL inside the table.
const char* SmbiosReader::StringAt(u32 setStart, u8 number) const {
    if (number == 0) {
        return nullptr;
    }
    uint64_t pos = setStart;
    for (u8 n = 1;; ++n) {
        if (pos >= m_size || m_data[pos] == 0) {
            return nullptr; // past the table, or the empty string that ends the set
        }
        const void* nul = std::memchr(&m_data[pos], 0, m_size - pos);
        if (nul == nullptr) {
            return nullptr; // the last string runs past the table's end
        }
        if (n == number) {
            return reinterpret_cast<const char*>(&m_data[pos]);
        }
        pos = static_cast<const u8*>(nul) - m_data.get() + 1;
    }
}

int SmbiosReader::ParseBaseboardInfo(BaseboardInfo* out) {
    // The walk. A structure whose string set has no closing NUL pair inside
    // the table is the last one: the walk ends there.
    uint64_t offset = 0;
    bool found = false;
    while (offset < m_size) {
        if (m_data[offset] == SMBIOS_TYPE_BASEBOARD) {
            found = true;
            break;
        }
        const uint64_t length = ByteAt(offset + 1);
        uint64_t pair = offset + length;
        while (pair + 1 < m_size && !(m_data[pair] == 0 && m_data[pair + 1] == 0)) {
            ++pair;
        }
        if (pair + 1 >= m_size) {
            break;
        }
        offset = pair + 2;
    }
    if (!found) {
        return 0;
    }

    // Fields stand at their standard offsets whatever the length byte says;
    // bytes past the table's end read as 0.
    const u32 base = static_cast<u32>(offset);
    auto byteAt = [&](u32 at) { return ByteAt(uint64_t{base} + at); };
    auto wordAt = [&](u32 at) { return static_cast<uint16_t>(byteAt(at) | (byteAt(at + 1) << 8)); };
    *out = BaseboardInfo{};
    out->type = byteAt(0x00);
    out->length = byteAt(0x01);
    out->handle = wordAt(0x02);
    out->manufacturer = byteAt(0x04);
    out->product = byteAt(0x05);
    out->version = byteAt(0x06);
    out->serialNumber = byteAt(0x07);
    out->assetTag = byteAt(0x08);
    out->featureFlags = byteAt(0x09);
    out->locationInChassis = byteAt(0x0A);
    out->chassisHandle = wordAt(0x0B);
    out->boardType = byteAt(0x0D);
    out->containedObjectCount = byteAt(0x0E);
    for (u32 i = 0; i < out->containedObjectCount; ++i) {
        const uint64_t at = uint64_t{base} + 0x0F + 2 * i;
        if (at + 2 <= m_size) {
            out->containedHandles[i] = &m_data[at];
        }
    }

    const uint64_t setStart = uint64_t{base} + out->length;
    const u32 set = setStart < m_size ? static_cast<u32>(setStart) : m_size;
    out->manufacturerText = StringAt(set, out->manufacturer);
    out->productText = StringAt(set, out->product);
    out->versionText = StringAt(set, out->version);
    out->serialNumberText = StringAt(set, out->serialNumber);
    out->assetTagText = StringAt(set, out->assetTag);
    out->locationInChassisText = StringAt(set, out->locationInChassis);
    return 1;
}
