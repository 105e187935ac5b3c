// Making and removing the named mutexes that the posix backend opens. Not a
// service of the OS layer (the library only opens mutexes): it is for the
// other programs of ours that own a mutex name, and for tests that play such
// a program.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Creates the named mutex (unowned). False when it already exists or cannot
// be made. Race-safe: the object is created exclusively and marked
// initialised only once the mutex in it is ready, so an opener never sees a
// half-made mutex. `mode` gives the permissions of the shared-memory object
// (less the umask); whoever opens the mutex needs read and write access.
bool CreateNamedMutex(const std::wstring& name, mode_t mode = 0600);

// Removes the name; handles already open keep working. False when no object
// of this name exists.
bool RemoveNamedMutex(const std::wstring& name);

} // namespace platform
