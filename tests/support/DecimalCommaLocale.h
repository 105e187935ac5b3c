// DecimalCommaLocale: switches the process's C locale to one whose decimal
// separator is a comma for as long as the object lives, and puts the previous
// locale back when it goes. The test build generates such a locale into the
// build tree where the system has the locale sources; elsewhere the usual
// names of one are tried.
#pragma once

#include <optional>
#include <string>

namespace testing_support {

class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // Whether a decimal-comma locale is in force; false when the system has none
    // (the C locale is then as it was).
    bool Active() const { return m_active; }

private:
    std::string m_previous;
    std::optional<std::string> m_previousLocPath;
    bool m_active = false;
};

} // namespace testing_support
