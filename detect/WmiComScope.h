// WmiComScope: COM on the calling thread for one piece of WMI work (the
// SMBIOS read, a WMI property query). It initialises COM when it opens and,
// on the same thread, uninitialises it when it closes, only when that
// initialisation succeeded (S_OK or S_FALSE). A thread that already belongs
// to an apartment of another kind keeps it, and the work runs in it. So the
// library never leaves an apartment behind on a host's thread, and a request
// served on any thread can reach WMI.
#pragma once

class WmiComScope {
public:
    WmiComScope();
    ~WmiComScope();
    WmiComScope(const WmiComScope&) = delete;
    WmiComScope& operator=(const WmiComScope&) = delete;

private:
    bool m_initialized = false;
};
