// The object behind a named mutex of the posix backend: a POSIX shared-memory
// object holding one robust, process-shared, recursive pthread mutex. The
// creator (PosixNamedMutexHost) writes `magic` last, so an opener that finds
// any other value sees an object still being made and treats it as absent.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

struct PosixSharedMutex {
    static constexpr uint32_t MAGIC = 0x514D4D58; // "QMMX"
    static constexpr uint32_t VERSION = 1;

    std::atomic<uint32_t> magic;
    uint32_t version;
    pthread_mutex_t mutex;
};

static_assert(std::atomic<uint32_t>::is_always_lock_free);

// The shared-memory object name for a mutex name: "/quenmar-mutex-" and the
// name with '\' written as '+', letters, digits, '.', '-' and '_' kept, and
// every other byte of its UTF-8 form written as "%XX", so distinct names
// never share an object. Empty when the name is empty or the result would be
// longer than a file name may be.
std::string PosixSharedMutexName(const std::wstring& name);

} // namespace platform
