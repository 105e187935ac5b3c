// Heap allocations of the request path. A host polls the numeric requests
// many times a second; they must not touch the heap. This program replaces
// the global allocation functions with counting ones, so it runs on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "quenmar.h"
#include "support/FakeOs.h"
#include "support/FreeTable.h"
#include "support/ProcessState.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_frees{0};

void* Allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void Free(void* p) {
    if (p != nullptr && g_counting.load(std::memory_order_relaxed)) {
        g_frees.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}

namespace {

struct Counts {
    long allocations;
    long held; // allocations not freed again
};

// Counts the allocations made while `body` runs.
template <typename Body> Counts CountAllocations(Body&& body) {
    g_allocations = 0;
    g_frees = 0;
    g_counting = true;
    body();
    g_counting = false;
    return {g_allocations.load(), g_allocations.load() - g_frees.load()};
}

// One round of numeric requests: getters of every kind and setters whose
// bodies make no pause. None of them consults the model's identification
// texts.
void MixedRequests(int round) {
    uint32_t u[6] = {};
    float f[2] = {};
    uint8_t b = 0;
    uint8_t table[64] = {};
    GetCPUCoreTemp(&u[0]);
    GetCPUCoreTempTjmax(&u[0]);
    GetRingMutilper(&f[0]);
    GetRingsetMutilper(&f[0]);
    GetCPUTurboRatio(&u[0], table);
    GetAtomTurboRatio(table);
    GetMailBoxData(0x10, 0, static_cast<uint8_t>(round & 1), &u[0]);
    GetMailBoxOffsetData(0, &u[0]);
    GetCPUPerCoreRatio(&u[0]);
    AMD_READ_SMU(&u[0], 0x0005A000, static_cast<uint32_t>(round & 1));
    AMD_WRITE_SMU(0x0005A000, 0xFFFF0000, 0x12);
    GetAPUFrequency(&f[0]);
    GetCoreNum(&u[0]);
    bAM3Plus(&b);
    bX3DCPU(&b);
    GetPowerLimit(&u[0], &u[1], &u[2]);
    GetCurrentLimit(&u[0]);
    GetTVBFreqClip(&u[0]);
    SetRingMutilper(40.0f);
    SetMailBoxData(0x11, 0, 0x10, 0);
    SetMailBoxOffsetData(0, 0x7E0);
    GetCPUCoreAndThread(&u[0], &u[1]);
    GetHmpCPUInfo(&u[0], &u[1], &u[2], &u[3], &u[4], &u[5]);
    GetCurrentCPUInfo(table);
}
constexpr int kMixedRequestsPerRound = 24;

// Requests whose bodies on the AM4 and AM5 models choose their path by the
// code name, decided anew from CPUID leaf 1 at each test. The setters take
// the SMN path (no pause) or a ratio that is refused once its codes are
// chosen.
void CodeNameTestingRequests() {
    uint32_t u = 0;
    float f[2] = {};
    uint8_t b = 0;
    GetCPUMaxMinRatio(&f[0], &f[1]);
    GetCPUMutilper(&f[0]);
    GetCPUsetMutilper(&f[0]);
    GetTDP(&u);
    bX3DCPU(&b);
    SetCPUMutilper(40.0f, 1, 0);
    SetPB1Ratio(-2.0f);
    SetPB2Ratio(-2.0f);
}
constexpr int kCodeNameRequestsPerRound = 8;

// Requests whose bodies on some models choose their path by a text of the
// model, asked for anew at each test; on some models that builds the text
// as a new wide string.
void TextTestingRequests() {
    uint32_t u = 0;
    float f[2] = {};
    GetCPUMaxMinRatio(&f[0], &f[1]);
    GetCPUMutilper(&f[0]);
    GetCPUsetMutilper(&f[0]);
    GetTDP(&u);
}

// The fake OS layer with the mailbox mutex absent. On such a machine every
// mailbox sequence tries the open again; the fake's record of each call it
// answers would allocate, so this open is answered without one, and only the
// library's own allocations count.
class NoMailboxMutexOs : public fake::FakeOs {
public:
    platform::MutexOpening OpenMutex(const std::wstring&) override { return {}; }
};

struct Machine {
    const char* name;
    sim::FreeProfile profile;
    uint32_t leaf1Eax;
    // An AM4 or AM5 model whose code-name tests build no text.
    bool codeNameWithoutText;
};

const Machine kMachines[] = {
    {"Intel desktop", sim::kFreeIntel, 0x000906EA, false},
    {"Intel hybrid", sim::kFreeIntel, 0x00090672, false},
    {"Intel before Skylake", sim::kFreeIntel, 0x000306C3, false},
    {"AMD Zen (Vermeer)", sim::kFreeAmd, 0x00A20F10, true},
    {"AMD Zen 4 (Raphael)", sim::kFreeAmd, 0x00A60F12, true},
    {"AMD Bristol Ridge", sim::kFreeAmd, 0x00660F51, true},
    {"AMD Raven Ridge", sim::kFreeAmd, 0x00810F10, true},
    {"AMD Zen 5 (Granite)", sim::kFreeAmd, 0x00B40F40, true},
    // GetTDP also searches the brand text, which it builds for the request,
    // so the code-name requests stay out of this machine's mix.
    {"AMD Picasso", sim::kFreeAmd, 0x00810F81, false},
};

// Each test initialises the library itself; whatever way it ends, the library
// is released and forgotten after it.
class AllocationCountTest : public ::testing::Test {
protected:
    void TearDown() override { testing_support::RestoreLibraryState(); }
};

TEST_F(AllocationCountTest, TenThousandNumericRequestsAllocateNothing) {
    for (const Machine& m : kMachines) {
        SCOPED_TRACE(m.name);
        NoMailboxMutexOs os;
        os.SetCpuid(1, 0, {m.leaf1Eax, 0, 0, 0});
        ASSERT_EQ(CPUInitialization(L"/quenmar-alloc", sim::FreeTable(m.profile)), 1);
        const int perRound =
            kMixedRequestsPerRound + (m.codeNameWithoutText ? kCodeNameRequestsPerRound : 0);
        const Counts counts = CountAllocations([&] {
            for (int i = 0; i < 10000 / perRound + 1; ++i) {
                MixedRequests(i);
                if (m.codeNameWithoutText) {
                    CodeNameTestingRequests();
                }
            }
        });
        EXPECT_EQ(counts.allocations, 0);
        CPURelease();
    }
}

TEST_F(AllocationCountTest, RequestsThatTestTheCodeNameKeepNothing) {
    for (const Machine& m : kMachines) {
        SCOPED_TRACE(m.name);
        NoMailboxMutexOs os;
        os.SetCpuid(1, 0, {m.leaf1Eax, 0, 0, 0});
        ASSERT_EQ(CPUInitialization(L"/quenmar-alloc", sim::FreeTable(m.profile)), 1);
        const Counts counts = CountAllocations([] {
            for (int i = 0; i < 2500; ++i) {
                TextTestingRequests();
            }
        });
        // Every text is freed again by the end of its request.
        EXPECT_EQ(counts.held, 0);
        CPURelease();
    }
}

TEST_F(AllocationCountTest, GetCPUInfoKeepsOnlyItsText) {
    fake::FakeOs os;
    os.SetCpuid(1, 0, {0x000906EA, 0, 0, 0});
    ASSERT_EQ(CPUInitialization(L"/quenmar-alloc", sim::FreeTable(sim::kFreeIntel)), 1);
    BSTR text = nullptr;
    GetCPUInfo(&text, 2);
    os.SysFreeString(text);
    uint32_t v = 0;
    const Counts counts = CountAllocations([&] {
        for (int i = 0; i < 100; ++i) {
            GetCPUInfo(&text, 2);
            os.SysFreeString(text);
            GetCPUCoreTemp(&v);
        }
    });
    // The block holds the text of the last request, and nothing else is
    // kept; the BSTR comes from the OS layer's string allocator.
    EXPECT_GT(counts.allocations, 0);
    EXPECT_LE(counts.held, 1);
    CPURelease();
}

} // namespace
