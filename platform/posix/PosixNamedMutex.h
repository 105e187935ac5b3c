// Named mutexes of the posix backend, opened (never created) by name.
//
// A handle stands for one OpenMutex; handles of one object share one mapping
// of it. The mutex is recursive, like a Windows mutex for the thread that owns
// it, and robust: when the owning thread ends without releasing it, the next
// wait obtains it and reports it abandoned. A mapping is unmapped when its
// last handle closes, unless a thread of this process still owns the mutex:
// the thread's robust list runs through the mutex memory, so that mapping is
// then kept for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Os.h"

namespace platform {

class PosixNamedMutex {
public:
    // Absent when no initialised object of this name exists (one whose
    // creator has not finished making it counts as absent); Refused when one
    // exists but cannot be opened for reading and writing or has another
    // layout.
    static MutexOpening Open(const std::wstring& name);
    // WBEM_INFINITE-style 0xFFFFFFFF waits without end. Failed for a handle
    // that is not open.
    static WaitResult Wait(Handle handle, uint32_t timeoutMs);
    // False when the handle is not open or the calling thread does not own
    // the mutex.
    static bool Release(Handle handle);
    // True when the handle was an open mutex handle (it is then closed).
    static bool Close(Handle handle);

    // For the test programs, which check that a test leaves no handle open
    // and no mutex owned: the handles of this process now open, and the
    // mutexes that the calling thread owns.
    static size_t OpenHandles();
    static size_t OwnedByThisThread();
};

} // namespace platform
