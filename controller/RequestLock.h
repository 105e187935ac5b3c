// RequestLock: the process-wide, non-recursive request lock. A thread that
// already holds it (a host table function calling back into the library) is
// turned away instead of waiting for itself.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class RequestLock {
public:
    // Takes the lock; false, without waiting, when this thread holds it.
    bool Enter();
    void Leave();

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
};

// Holds the request lock for one export's run.
class RequestGuard {
public:
    explicit RequestGuard(RequestLock& lock) : m_lock(lock), m_held(lock.Enter()) {}
    ~RequestGuard() {
        if (m_held) {
            m_lock.Leave();
        }
    }
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;

    bool Held() const { return m_held; }

private:
    RequestLock& m_lock;
    bool m_held;
};
