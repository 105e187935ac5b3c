#include "controller/RequestLock.h"

bool RequestLock::Enter() {
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_acquire) == self) {
        return false;
    }
    m_mutex.lock();
    m_owner.store(self, std::memory_order_release);
    return true;
}

void RequestLock::Leave() {
    m_owner.store(std::thread::id(), std::memory_order_release);
    m_mutex.unlock();
}
