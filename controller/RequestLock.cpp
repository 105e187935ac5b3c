// RequestLock: the waits of a thread that finds the lock held by another.
#include "controller/RequestLock.h"

void RequestLock::EnterContended(std::thread::id self) {
    std::unique_lock<std::mutex> lock(m_waitMutex);
    m_waiters.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        std::thread::id owner{};
        if (m_owner.compare_exchange_strong(owner, self, std::memory_order_seq_cst)) {
            break;
        }
        // A holder that gives the lock back after the try above finds this
        // waiter counted, and its wake-up waits for m_waitMutex, which the
        // wait below gives up only as it starts sleeping.
        m_released.wait(lock);
    }
    m_waiters.fetch_sub(1, std::memory_order_seq_cst);
}

void RequestLock::WakeWaiter() {
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_released.notify_one();
}
