// LeakCheck: the state at the start of the program, and the check after each
// test.
#include "LeakCheck.h"

#include <clocale>
#include <locale>
#include <utility>

#include "ProcessState.h"
#include "controller/Controller.h"
#include "platform/Os.h"

namespace testing_support {

namespace {

std::string CLocale() {
    const char* name = std::setlocale(LC_ALL, nullptr);
    return name != nullptr ? name : "";
}

bool OsLayerInstalled() {
    return &platform::GetOs() != &platform::DefaultOs();
}

} // namespace

void LeakCheck::OnTestProgramStart(const ::testing::UnitTest&) {
    m_cLocale = CLocale();
    m_cppLocale = std::locale();
    RecordPlatformState();
}

void LeakCheck::OnTestEnd(const ::testing::TestInfo&) {
    const std::vector<std::string> left = Leftovers();
    if (left.empty()) {
        return;
    }
    std::string text = "the test left the process changed:";
    for (const std::string& item : left) {
        text += "\n  - " + item;
    }
    ADD_FAILURE() << text;
    Restore();
}

std::vector<std::string> LeakCheck::Leftovers() const {
    std::vector<std::string> left = LibraryStateLeftovers();
    for (std::string& item : PlatformStateLeftovers()) {
        left.push_back(std::move(item));
    }
    if (OsLayerInstalled()) {
        left.push_back("an OS layer is still installed (platform::SetOs)");
    }
    if (CLocale() != m_cLocale) {
        left.push_back("the C locale is \"" + CLocale() + "\", not \"" + m_cLocale + "\"");
    }
    if (std::locale() != m_cppLocale) {
        left.push_back("the global C++ locale is \"" + std::locale().name() + "\", not \"" +
                       m_cppLocale.name() + "\"");
    }
    return left;
}

void LeakCheck::Restore() const {
    // The OS layer and the host table that a left-behind model was given are
    // gone with the test: the model must not reach them when it is deleted.
    platform::SetOs(nullptr);
    if (g_cpu != nullptr) {
        g_cpu->m_hwTable = nullptr;
        g_cpu->m_ocMailboxMutex = nullptr;
    }
    RestoreLibraryState();
    std::locale::global(m_cppLocale);
    std::setlocale(LC_ALL, m_cLocale.c_str());
    RestorePlatformState();
}

} // namespace testing_support
