// On Windows no state of the platform is checked between tests beyond what
// ProcessState checks on every platform; the Win32 tests put back what they
// change themselves.
#include "ProcessState.h"

namespace testing_support {

void RecordPlatformState() {}

std::vector<std::string> PlatformStateLeftovers() {
    return {};
}

void RestorePlatformState() {}

} // namespace testing_support
