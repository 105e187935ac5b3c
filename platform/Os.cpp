/*
 * Routes OS access through one atomic pointer, whose release/acquire pair publishes a fully built
 * backend to other threads.
 */
#include "platform/Os.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<Os*> g_installedOs{nullptr};
}

Os& GetOs() {
    Os* os = g_installedOs.load(std::memory_order_acquire);
    return os != nullptr ? *os : DefaultOs();
}

void SetOs(Os* os) {
    g_installedOs.store(os, std::memory_order_release);
}

} // namespace platform
