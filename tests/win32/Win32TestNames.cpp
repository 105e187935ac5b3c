/*
 * Builds distinct names for kernel objects from the state of the test run, and detects Wine by
 * probing ntdll.
 */
#include "Win32TestNames.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

namespace win32_tests {

std::wstring UniqueName(const std::wstring& prefix) {
    static std::atomic<unsigned> counter{0};
    std::wstring name = prefix;
    // Outside a running test this is null, and the name goes without its test part.
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        const std::string testName = std::string(test->test_suite_name()) + "." + test->name();
        name += std::wstring(testName.begin(), testName.end());
    }
    // The counter is shared by the whole process, so repeated calls differ: in process 12 the
    // first two names end in _12_1 and _12_2.
    name += L"_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    return name;
}

bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace win32_tests
