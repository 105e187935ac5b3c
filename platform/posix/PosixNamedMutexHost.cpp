/*
 * Creates and removes the shared-memory objects that PosixNamedMutex opens by name. Creation has a
 * fixed order: exclusive create, size, map, initialise, then publish through `magic`; a failure
 * after the create unlinks the name again. No descriptor or mapping is kept, so the object
 * persists by its name.
 */
#include "platform/posix/PosixNamedMutexHost.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "platform/posix/PosixSharedMutex.h"

namespace platform {

namespace {

bool InitialiseMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) {
        return false;
    }
    // The chain stops at the first failure, so the mutex is initialised only once all three
    // attributes are set.
    const bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

} // namespace

bool CreateNamedMutex(const std::wstring& name, mode_t mode) {
    const std::string shmName = PosixSharedMutexName(name);
    if (shmName.empty()) {
        return false;
    }
    // O_EXCL makes an existing name fail, so a mutex already in use is never reinitialised.
    const int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    // Until the size is set an opener finds the object too small, and until
    // `magic` is written it finds it zero: both read as absent.
    void* memory = MAP_FAILED;
    if (ftruncate(fd, sizeof(PosixSharedMutex)) == 0) {
        memory = mmap(nullptr, sizeof(PosixSharedMutex), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    close(fd);
    if (memory == MAP_FAILED) {
        shm_unlink(shmName.c_str());
        return false;
    }
    auto* block = new (memory) PosixSharedMutex{};
    const bool ok = InitialiseMutex(&block->mutex);
    if (ok) {
        block->version = PosixSharedMutex::VERSION;
        // Stored last with release order: an opener that loads MAGIC with acquire also sees the
        // version and the initialised mutex.
        block->magic.store(PosixSharedMutex::MAGIC, std::memory_order_release);
    }
    munmap(memory, sizeof(PosixSharedMutex));
    if (!ok) {
        shm_unlink(shmName.c_str());
    }
    return ok;
}

bool RemoveNamedMutex(const std::wstring& name) {
    const std::string shmName = PosixSharedMutexName(name);
    // Unlinking removes only the name; processes that have the object mapped keep using it.
    return !shmName.empty() && shm_unlink(shmName.c_str()) == 0;
}

} // namespace platform
