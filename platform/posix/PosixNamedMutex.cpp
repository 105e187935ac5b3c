#include "platform/posix/PosixNamedMutex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/posix/PosixSharedMutex.h"

#if defined(__SANITIZE_THREAD__)
#define QUENMAR_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENMAR_TSAN 1
#endif
#endif
#ifdef QUENMAR_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

namespace {

// pthread_mutex_clocklock on the monotonic clock. ThreadSanitizer follows the
// other pthread lock calls but not this one, so it is told of the lock here.
int LockUntil(pthread_mutex_t* mutex, const timespec& deadline) {
#ifdef QUENMAR_TSAN
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    const int rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
    const bool locked = rc == 0 || rc == EOWNERDEAD;
    __tsan_mutex_post_lock(
        mutex,
        locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
    return rc;
#else
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFF;

std::atomic<uint64_t> g_nextSerial{1};

// One mapping of one shared-memory object.
struct Mapping {
    // Tells mappings apart for the whole life of the process.
    const uint64_t serial = g_nextSerial.fetch_add(1);
    PosixSharedMutex* block = nullptr;
    size_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
    // Acquisitions by threads of this process not yet released.
    std::atomic<long> held{0};

    ~Mapping() {
        if (held.load() == 0) {
            munmap(block, size);
        }
        // Otherwise a thread of ours still owns the mutex; its robust list
        // points into this memory, which must stay mapped.
    }
};

// How often the calling thread holds each mutex, by mapping serial: the
// thread owns a mutex exactly when its count is above zero.
thread_local std::map<uint64_t, long> t_owned;

struct HandleObject {
    std::shared_ptr<Mapping> mapping;
};

class Registry {
public:
    static Registry& Instance() {
        // Never destroyed: handles may be used until the process ends.
        static Registry* registry = new Registry;
        return *registry;
    }

    Handle Add(std::shared_ptr<Mapping> mapping) {
        auto object = std::make_unique<HandleObject>();
        object->mapping = std::move(mapping);
        Handle handle = object.get();
        std::lock_guard lock(m_lock);
        m_handles.emplace(handle, std::move(object));
        return handle;
    }

    std::shared_ptr<Mapping> Find(Handle handle) {
        std::lock_guard lock(m_lock);
        auto it = m_handles.find(handle);
        return it == m_handles.end() ? nullptr : it->second->mapping;
    }

    // A live mapping of the object, if one exists.
    std::shared_ptr<Mapping> FindMapping(dev_t device, ino_t inode) {
        std::lock_guard lock(m_lock);
        auto it = m_mappings.find({device, inode});
        if (it == m_mappings.end()) {
            return nullptr;
        }
        auto mapping = it->second.lock();
        if (mapping == nullptr) {
            m_mappings.erase(it);
        }
        return mapping;
    }

    // The mapping that handles of this object share: an existing live one,
    // else `fresh`.
    std::shared_ptr<Mapping> Share(std::shared_ptr<Mapping> fresh) {
        std::lock_guard lock(m_lock);
        std::weak_ptr<Mapping>& slot = m_mappings[{fresh->device, fresh->inode}];
        if (auto existing = slot.lock()) {
            return existing;
        }
        slot = fresh;
        return fresh;
    }

    bool Remove(Handle handle) {
        std::unique_ptr<HandleObject> object;
        {
            std::lock_guard lock(m_lock);
            auto it = m_handles.find(handle);
            if (it == m_handles.end()) {
                return false;
            }
            object = std::move(it->second);
            m_handles.erase(it);
        }
        return true; // the mapping goes with its last user, outside the lock
    }

    size_t HandleCount() {
        std::lock_guard lock(m_lock);
        return m_handles.size();
    }

private:
    std::mutex m_lock;
    std::map<Handle, std::unique_ptr<HandleObject>> m_handles;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Mapping>> m_mappings;
};

} // namespace

MutexOpening PosixNamedMutex::Open(const std::wstring& name) {
    MutexOpening opening; // absent until found
    const std::string shmName = PosixSharedMutexName(name);
    if (shmName.empty()) {
        return opening; // no object can have this name
    }
    const int fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        // Only a missing name is an absent mutex; an object that exists but
        // may not be opened for reading and writing is refused.
        if (errno != ENOENT) {
            opening.result = MutexOpenResult::Refused;
        }
        return opening;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        opening.result = MutexOpenResult::Refused;
        return opening;
    }
    if (st.st_size < static_cast<off_t>(sizeof(PosixSharedMutex))) {
        close(fd); // its creator has not sized it yet: not a mutex so far
        return opening;
    }
    Registry& registry = Registry::Instance();
    std::shared_ptr<Mapping> mapping = registry.FindMapping(st.st_dev, st.st_ino);
    if (mapping == nullptr) {
        void* memory =
            mmap(nullptr, sizeof(PosixSharedMutex), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            opening.result = MutexOpenResult::Refused;
            return opening;
        }
        mapping = std::make_shared<Mapping>();
        mapping->block = static_cast<PosixSharedMutex*>(memory);
        mapping->size = sizeof(PosixSharedMutex);
        mapping->device = st.st_dev;
        mapping->inode = st.st_ino;
    }
    close(fd);
    if (mapping->block->magic.load(std::memory_order_acquire) != PosixSharedMutex::MAGIC) {
        return opening; // still being initialised
    }
    if (mapping->block->version != PosixSharedMutex::VERSION) {
        opening.result = MutexOpenResult::Refused; // a mutex of another layout
        return opening;
    }
    opening.handle = registry.Add(registry.Share(std::move(mapping)));
    opening.result = MutexOpenResult::Opened;
    return opening;
}

WaitResult PosixNamedMutex::Wait(Handle handle, uint32_t timeoutMs) {
    std::shared_ptr<Mapping> mapping = Registry::Instance().Find(handle);
    if (mapping == nullptr) {
        return WaitResult::Failed;
    }
    pthread_mutex_t* mutex = &mapping->block->mutex;
    int rc;
    if (timeoutMs == INFINITE_WAIT) {
        rc = pthread_mutex_lock(mutex);
    } else {
        // The deadline is on the monotonic clock, so that a change of the
        // wall clock during the wait neither ends it early nor stretches it.
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        rc = LockUntil(mutex, deadline);
    }
    switch (rc) {
    case 0:
        mapping->held.fetch_add(1);
        ++t_owned[mapping->serial];
        return WaitResult::Signaled;
    case EOWNERDEAD:
        // The owner ended without releasing: the caller now owns the mutex.
        pthread_mutex_consistent(mutex);
        mapping->held.fetch_add(1);
        ++t_owned[mapping->serial];
        return WaitResult::Abandoned;
    case ETIMEDOUT:
        return WaitResult::Timeout;
    default:
        return WaitResult::Failed;
    }
}

bool PosixNamedMutex::Release(Handle handle) {
    std::shared_ptr<Mapping> mapping = Registry::Instance().Find(handle);
    if (mapping == nullptr) {
        return false;
    }
    auto owned = t_owned.find(mapping->serial);
    if (owned == t_owned.end()) {
        return false; // not the owner
    }
    if (pthread_mutex_unlock(&mapping->block->mutex) != 0) {
        return false;
    }
    if (--owned->second == 0) {
        t_owned.erase(owned);
    }
    mapping->held.fetch_sub(1);
    return true;
}

bool PosixNamedMutex::Close(Handle handle) {
    return Registry::Instance().Remove(handle);
}

size_t PosixNamedMutex::OpenHandles() {
    return Registry::Instance().HandleCount();
}

size_t PosixNamedMutex::OwnedByThisThread() {
    return t_owned.size();
}

} // namespace platform
