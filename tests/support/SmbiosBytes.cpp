/*
 * Builds raw SMBIOS structures as byte vectors, which Concat joins into a table in the given
 * order. BaseboardStructure and EndOfTable only choose the contents; SmbiosStructure lays out the
 * header and string set for both.
 */
#include "SmbiosBytes.h"

namespace fake {

Bytes SmbiosStructure(uint8_t type, uint16_t handle, const Bytes& formatted,
                      const std::vector<std::string>& strings) {
    // The handle goes out low byte first. The length must fit one byte, so formatted may hold at
    // most 251 bytes.
    Bytes out = {type, static_cast<uint8_t>(4 + formatted.size()),
                 static_cast<uint8_t>(handle & 0xFF), static_cast<uint8_t>(handle >> 8)};
    out.insert(out.end(), formatted.begin(), formatted.end());
    for (const std::string& s : strings) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    // Without strings the loop wrote nothing, so this NUL and the closing one make the required
    // pair.
    if (strings.empty()) {
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

Bytes BaseboardStructure(uint16_t handle, const std::string& manufacturer,
                         const std::string& product, const std::string& version,
                         const std::string& serial) {
    std::vector<std::string> strings;
    // An empty text takes no number and adds no string, so later texts move up: with only version
    // empty, the numbers are 1, 2, 0, 3.
    auto number = [&](const std::string& text) -> uint8_t {
        if (text.empty()) {
            return 0;
        }
        strings.push_back(text);
        return static_cast<uint8_t>(strings.size());
    };
    const uint8_t m = number(manufacturer);
    const uint8_t p = number(product);
    const uint8_t v = number(version);
    const uint8_t s = number(serial);
    // manufacturer, product, version, serial, asset tag, feature flags,
    // location, chassis handle, board type, contained object count
    return SmbiosStructure(2, handle, {m, p, v, s, 0, 0x09, 0, 0x03, 0x00, 0x0A, 0}, strings);
}

Bytes EndOfTable(uint16_t handle) {
    return SmbiosStructure(127, handle, {}, {});
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

} // namespace fake
