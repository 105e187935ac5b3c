/*
 * Replaces the program's global operator new and delete with malloc and free; a per-thread flag,
 * set by the guard object, makes new throw before it reaches malloc.
 */
#include "Win32FailingNew.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_failing = false;
}

void* operator new(std::size_t size) {
    if (t_failing) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhaustion, so a size of 0 asks for 1 byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace win32_tests {

FailingAllocations::FailingAllocations() {
    t_failing = true;
}

FailingAllocations::~FailingAllocations() {
    t_failing = false;
}

} // namespace win32_tests
