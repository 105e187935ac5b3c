// DecimalCommaLocale: a decimal-comma C locale for the span of one object.
#include "DecimalCommaLocale.h"

#include <clocale>
#include <cstdlib>

namespace testing_support {

DecimalCommaLocale::DecimalCommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr)) {
#ifdef QUENMAR_TEST_LOCALE_DIR
    // The locale generated into the build tree is found through LOCPATH.
    if (const char* locPath = std::getenv("LOCPATH")) {
        m_previousLocPath = locPath;
    }
    setenv("LOCPATH", QUENMAR_TEST_LOCALE_DIR, 1);
#endif
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE", "de_DE"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
            m_active = true;
            return;
        }
    }
    std::setlocale(LC_ALL, m_previous.c_str());
}

DecimalCommaLocale::~DecimalCommaLocale() {
    std::setlocale(LC_ALL, m_previous.c_str());
#ifdef QUENMAR_TEST_LOCALE_DIR
    if (m_previousLocPath) {
        setenv("LOCPATH", m_previousLocPath->c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
#endif
}

} // namespace testing_support
