// The machine's own sources of the two WMI classes that the posix backend
// answers, read from sysfs under a root directory ("/sys" on a real machine,
// a fixture tree in tests).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Os.h"

namespace platform {

// The properties of one WMI instance, by name.
using WmiProperties = std::vector<std::pair<std::wstring, Variant>>;

// MSSMBios_RawSMBiosTables: one instance with "SmbiosMajorVersion" and
// "SmbiosMinorVersion" (VT_UI1) and "SMBiosData" (VT_ARRAY | VT_UI1), from
// firmware/dmi/tables/smbios_entry_point and firmware/dmi/tables/DMI. No
// instance when either file cannot be read or the entry point is neither a
// 2.x ("_SM_") nor a 3.x ("_SM3_") one.
std::vector<WmiProperties> ReadRawSmbiosTables(const std::string& sysRoot);

// Win32_CacheMemory: one instance per cache level of cpu0, in level order,
// from devices/system/cpu/cpu0/cache/index*/{level,size}; every cache of a
// level counts toward its size (level 1: data plus instruction). "DeviceID"
// is "Cache Memory N", N counting the instances from 0; "MaxCacheSize" is the
// size in kilobytes (VT_I4). No instance when the directory is missing.
std::vector<WmiProperties> ReadCacheMemory(const std::string& sysRoot);

} // namespace platform
