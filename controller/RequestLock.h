// RequestLock: the process-wide, non-recursive request lock. A thread that
// already holds it (a host table function calling back into the library) is
// turned away instead of waiting for itself.
//
// The lock word is the owner's thread id, so that taking the lock, recording
// the owner and recognising a call back from the owner are one atomic
// compare-and-exchange. An uncontended request costs that exchange and one
// exchange to give the lock back, with no call into the threads library.
// A thread that finds the lock held by another sleeps on a condition
// variable until the holder gives it back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class RequestLock {
public:
    // Takes the lock; false, without waiting, when this thread holds it.
    bool Enter() {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id owner{};
        if (m_owner.compare_exchange_strong(owner, self, std::memory_order_seq_cst)) {
            return true;
        }
        if (owner == self) {
            return false;
        }
        EnterContended(self);
        return true;
    }

    void Leave() {
        // Sequentially consistent, like the waiter's count and test in
        // EnterContended: either this release sees the waiter and wakes it,
        // or the waiter's next try sees the lock free.
        m_owner.store(std::thread::id(), std::memory_order_seq_cst);
        if (m_waiters.load(std::memory_order_seq_cst) != 0) {
            WakeWaiter();
        }
    }

private:
    void EnterContended(std::thread::id self);
    void WakeWaiter();

    std::atomic<std::thread::id> m_owner{};
    std::atomic<int> m_waiters{0};
    std::mutex m_waitMutex;
    std::condition_variable m_released;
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
