/*
 * Builds the property lists of two WMI classes from files under a sysfs root. Small helpers read a
 * bounded file, trim its text and parse numbers, and report failure as an empty optional. The
 * SMBIOS reader gives up at the first failure, while the cache reader skips just the entry
 * concerned. Nothing is cached, so each call reads the files anew.
 */
#include "platform/posix/PosixWmiSources.h"

#include <dirent.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace platform {

namespace {

// The SMBIOS structure table is at most 4 GiB by its entry point; sysfs never
// gives more than a few kilobytes. A file beyond this is not a table.
constexpr size_t MAX_TABLE_BYTES = size_t{64} << 20;

// Reads to the end of the file instead of asking for its size first, since the size that sysfs
// reports need not match the content. An empty file gives an empty vector, which callers can tell
// from the failure result.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, size_t limit) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Checked after each chunk, so the buffer passes the limit by at most one chunk before
        // reading stops.
        if (bytes.size() > limit) {
            ok = false;
            break;
        }
        // A short read means either end of file or an error, and only ferror tells them apart.
        if (n < sizeof chunk) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (!ok) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ReadFileText(const std::string& path) {
    auto bytes = ReadFileBytes(path, 4096);
    if (!bytes) {
        return std::nullopt;
    }
    std::string text(bytes->begin(), bytes->end());
    // sysfs ends its values with a newline, which would make the exact comparisons on the level
    // and the unit fail.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

Variant ByteValue(uint8_t value) {
    Variant v;
    v.vt = VT_UI1;
    v.bits = value;
    return v;
}

Variant Int32Value(int32_t value) {
    Variant v;
    v.vt = VT_I4;
    v.bits = static_cast<uint32_t>(value);
    return v;
}

Variant TextValue(const std::wstring& text) {
    Variant v;
    v.vt = VT_BSTR;
    v.text = text;
    return v;
}

// A whole decimal number of the text, or nothing.
std::optional<uint64_t> ParseNumber(const std::string& text, size_t& end) {
    uint64_t value = 0;
    end = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(text[end] - '0');
        // Tested before multiplying, so the next step cannot wrap: 1844674407370955161 still
        // accepts a digit 5 but not a 6.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
        ++end;
    }
    // No digit at the start, so a sign or a leading space fails too. Text after the digits is no
    // error here; end tells the caller where it begins.
    if (end == 0) {
        return std::nullopt;
    }
    return value;
}

// sysfs writes cache sizes as "<n>K"; "M" and "G" and plain bytes are taken
// too. The result is in kilobytes.
std::optional<uint64_t> ParseCacheSizeKb(const std::string& text) {
    size_t end;
    auto value = ParseNumber(text, end);
    if (!value) {
        return std::nullopt;
    }
    const std::string unit = text.substr(end);
    unsigned shift;
    if (unit == "K") {
        shift = 0;
    } else if (unit == "M") {
        shift = 10;
    } else if (unit == "G") {
        shift = 20;
    } else if (unit.empty()) {
        // Rounds down: 1536 bytes give 1, and fewer than 1024 give 0.
        return *value / 1024;
    } else {
        return std::nullopt;
    }
    // Refuses a value whose high bits the shift would drop. "2M" passes and becomes 2 << 10 =
    // 2048.
    if (*value > (UINT64_MAX >> shift)) {
        return std::nullopt;
    }
    return *value << shift;
}

} // namespace

std::vector<WmiProperties> ReadRawSmbiosTables(const std::string& sysRoot) {
    const std::string dir = sysRoot + "/firmware/dmi/tables/";
    auto entry = ReadFileBytes(dir + "smbios_entry_point", 4096);
    if (!entry) {
        return {};
    }
    uint8_t major;
    uint8_t minor;
    // The size is tested first, so that neither memcmp nor the version bytes read past the data.
    // The two layouts hold the version at different offsets.
    if (entry->size() >= 9 && std::memcmp(entry->data(), "_SM3_", 5) == 0) {
        major = (*entry)[7];
        minor = (*entry)[8];
    } else if (entry->size() >= 8 && std::memcmp(entry->data(), "_SM_", 4) == 0) {
        major = (*entry)[6];
        minor = (*entry)[7];
    } else {
        return {};
    }
    auto table = ReadFileBytes(dir + "DMI", MAX_TABLE_BYTES);
    if (!table) {
        return {};
    }
    Variant data;
    data.vt = VT_ARRAY | VT_UI1;
    data.bytes = std::move(*table);
    WmiProperties instance;
    instance.emplace_back(L"SmbiosMajorVersion", ByteValue(major));
    instance.emplace_back(L"SmbiosMinorVersion", ByteValue(minor));
    instance.emplace_back(L"SMBiosData", std::move(data));
    return {std::move(instance)};
}

std::vector<WmiProperties> ReadCacheMemory(const std::string& sysRoot) {
    const std::string dir = sysRoot + "/devices/system/cpu/cpu0/cache";
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) {
        return {};
    }
    // Sorted by level, so the numbering below does not depend on the order in which readdir lists
    // the entries.
    std::map<uint64_t, uint64_t> kbByLevel;
    while (const dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        if (name.rfind("index", 0) != 0) {
            continue;
        }
        auto levelText = ReadFileText(dir + "/" + name + "/level");
        auto sizeText = ReadFileText(dir + "/" + name + "/size");
        if (!levelText || !sizeText) {
            // A cache that lacks either file is left out without losing the others.
            continue;
        }
        size_t end;
        auto level = ParseNumber(*levelText, end);
        auto kb = ParseCacheSizeKb(*sizeText);
        // The level must be a number to its last character: "2x" parses as 2 but leaves end at 1,
        // and is skipped.
        if (!level || end != levelText->size() || !kb) {
            continue;
        }
        // A level seen for the first time starts at 0. Two level 1 caches of 32K each bring it to
        // 64, and the sum stops at the maximum instead of wrapping.
        uint64_t& total = kbByLevel[*level];
        total = (*kb > UINT64_MAX - total) ? UINT64_MAX : total + *kb;
    }
    closedir(listing);

    std::vector<WmiProperties> instances;
    for (const auto& [level, kb] : kbByLevel) {
        WmiProperties instance;
        // The number is the count of instances so far, not the level: if only levels 1 and 3
        // exist, they become 0 and 1.
        instance.emplace_back(L"DeviceID",
                              TextValue(L"Cache Memory " + std::to_wstring(instances.size())));
        // VT_I4 is a signed 32-bit value, so a larger size is capped instead of turning negative.
        instance.emplace_back(L"MaxCacheSize",
                              Int32Value(static_cast<int32_t>(kb > INT32_MAX ? INT32_MAX : kb)));
        instances.push_back(std::move(instance));
    }
    return instances;
}

} // namespace platform
