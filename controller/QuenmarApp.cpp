#include "controller/QuenmarApp.h"

namespace {
// No entries of its own; the base map is CWinApp's.
const platform::MessageMap kQuenmarAppMessageMap = {platform::CWinApp::WinAppMessageMap()};
} // namespace

CQuenmarApp::CQuenmarApp() : platform::CWinApp(nullptr) {}

int CQuenmarApp::InitInstance() {
    platform::CWinApp::InitInstance();
    return 1;
}

const platform::MessageMap* CQuenmarApp::GetMessageMap() const {
    return &kQuenmarAppMessageMap;
}

CQuenmarApp g_app;
static platform::ModuleStartup g_moduleStartup(g_app);
