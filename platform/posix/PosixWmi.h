// The WMI of the posix backend: a locator that answers, from the machine's
// own sysfs, the namespace "ROOT\WMI" with the class MSSMBios_RawSMBiosTables
// and the namespace "root\cimv2" with the class Win32_CacheMemory (see
// PosixWmiSources.h). Namespace, class and property names compare without
// regard to ASCII case, as in WMI. Any other namespace cannot be connected to,
// any other class cannot be enumerated, any other property cannot be read.
#pragma once

#include <memory>
#include <string>

#include "platform/Os.h"

namespace platform {

class PosixWmiLocator : public WmiLocator {
public:
    // `sysRoot` is the directory that stands for /sys.
    explicit PosixWmiLocator(std::string sysRoot = "/sys");

    std::unique_ptr<WmiServices> ConnectServer(const std::wstring& ns) override;

private:
    std::string m_sysRoot;
};

} // namespace platform
