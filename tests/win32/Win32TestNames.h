// Helpers of the Windows-only tests.
#pragma once

#include <string>

namespace win32_tests {

// A name for a named kernel object that no other test (of this or any other
// process in the same Wine prefix) uses: the prefix, the running test's name,
// the process id and a counter.
std::wstring UniqueName(const std::wstring& prefix);

// Whether the programs run under Wine rather than on Windows itself.
bool RunningUnderWine();

} // namespace win32_tests
