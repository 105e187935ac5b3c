// Allocations that fail on demand, for the tests of what the Win32 backend
// does when it cannot allocate. The test program's operator new and delete
// are replaced to that end (Win32FailingNew.cpp).
#pragma once

namespace win32_tests {

// While it lives, every operator new of the calling thread raises
// std::bad_alloc; other threads allocate as usual.
class FailingAllocations {
public:
    FailingAllocations();
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace win32_tests
