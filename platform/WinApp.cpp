/*
 * Tracks the module's application object: the constructor registers it, StartModule then runs its
 * start-up, and the destructor unregisters it.
 */
#include "platform/WinApp.h"

namespace platform {

namespace {
CWinApp* g_currentApp = nullptr;
const MessageMap kWinAppMessageMap = {nullptr};
} // namespace

CWinApp::CWinApp(const wchar_t* appName) : m_appName(appName) {
    g_currentApp = this;
}

CWinApp::~CWinApp() {
    // An object constructed later may have replaced this one; its registration must survive.
    if (g_currentApp == this) {
        g_currentApp = nullptr;
    }
}

int CWinApp::InitInstance() {
    return 1;
}

const MessageMap* CWinApp::WinAppMessageMap() {
    return &kWinAppMessageMap;
}

const MessageMap* CWinApp::GetMessageMap() const {
    return WinAppMessageMap();
}

void CWinApp::StartModule(CWinApp& app) {
    app.m_commandLine = L"";
    app.InitInstance();
    app.m_started = true;
}

CWinApp* CWinApp::Current() {
    return g_currentApp;
}

} // namespace platform
