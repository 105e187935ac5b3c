/*
 * Takes a COM reference through the OS layer and remembers whether one must be given back, so
 * scopes can nest on one thread.
 */
#include "detect/WmiComScope.h"

#include "platform/Os.h"

WmiComScope::WmiComScope() {
    const platform::ComInitResult result = platform::GetOs().CoInitialize();
    m_initialized = result == platform::ComInitResult::Ok ||
                    result == platform::ComInitResult::AlreadyInitialized;
}

WmiComScope::~WmiComScope() {
    if (m_initialized) {
        platform::GetOs().CoUninitialize();
    }
}
