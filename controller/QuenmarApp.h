// CQuenmarApp: the library's application object. It adds nothing of the
// library's own logic; all work begins with CPUInitialization.
#pragma once

#include "platform/WinApp.h"

class CQuenmarApp : public platform::CWinApp {
public:
    CQuenmarApp();
    int InitInstance() override;
    const platform::MessageMap* GetMessageMap() const override;
};

extern CQuenmarApp g_app;
