// FreeLibrary: the library started over the free host table for as long as
// the object lives, from a directory without a map file, so that
// initialisation reads no board identity.
#pragma once

#include "quenmar.h"
#include "support/FreeTable.h"

namespace bench {

class FreeLibrary {
public:
    explicit FreeLibrary(const sim::FreeProfile& profile)
        : m_ok(CPUInitialization(kNoMapDirectory, sim::FreeTable(profile)) != 0) {}
    ~FreeLibrary() { CPURelease(); }
    FreeLibrary(const FreeLibrary&) = delete;
    FreeLibrary& operator=(const FreeLibrary&) = delete;

    bool Ok() const { return m_ok; }

private:
    static constexpr wchar_t kNoMapDirectory[] = L"/nonexistent-quenmar-bench";

    bool m_ok;
};

} // namespace bench
