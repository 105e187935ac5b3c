// LeakCheck: a test event listener that fails every test which leaves the
// process otherwise than it found it, naming what was left (the library
// initialised, a model object, an OS layer installed, a hybrid detection
// cached, a changed locale...). It then puts that state back, so that the
// next test starts clean and the fault is reported once, at the test that
// made it.
#pragma once

#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

namespace testing_support {

class LeakCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest& unitTest) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    std::vector<std::string> Leftovers() const;
    void Restore() const;

    std::string m_cLocale;
    std::locale m_cppLocale;
};

} // namespace testing_support
