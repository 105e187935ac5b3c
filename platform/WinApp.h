// CWinApp: the class library's application object, as far as this library
// uses it. One instance per module, constructed at load; the module's start-up
// runs its InitInstance with an empty command line.
#pragma once

namespace platform {

struct MessageMap {
    const MessageMap* base;
};

class CWinApp {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual int InitInstance();
    virtual const MessageMap* GetMessageMap() const;

    const wchar_t* AppName() const { return m_appName; }
    const wchar_t* CommandLine() const { return m_commandLine; }
    bool Started() const { return m_started; }

    // CWinApp's own message map, the base of every derived map.
    static const MessageMap* WinAppMessageMap();

    // The module's start-up: empty command line, then InitInstance.
    static void StartModule(CWinApp& app);
    // The application object of this module, or null before its construction.
    static CWinApp* Current();

private:
    const wchar_t* m_appName;
    const wchar_t* m_commandLine = nullptr;
    bool m_started = false;
};

// Runs the module start-up for `app` when constructed; placed right after the
// application object so that it runs once that object exists.
class ModuleStartup {
public:
    explicit ModuleStartup(CWinApp& app) { CWinApp::StartModule(app); }
};

} // namespace platform
