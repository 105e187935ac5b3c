// The Win32 backend's affinity, and the hybrid-core walk over it: the calling
// thread really moves to each logical processor in turn and gets its own
// affinity back, while the process mask and the host's other threads are left
// as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <bit>
#include <thread>
#include <vector>

#include "intel/AlderLakeCPU.h"
#include "intel/HybridTopology.h"
#include "platform/Os.h"
#include "support/SimMachine.h"

namespace {

platform::Os& RealOs() {
    return platform::DefaultOs();
}

uint64_t SystemMask() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    EXPECT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
    return system;
}

// The thread whose affinity a call of Win32 sets, read back: setting a mask
// returns the one before, which is then put back.
uint64_t ThreadAffinity(HANDLE thread) {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    EXPECT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
    const DWORD_PTR before = ::SetThreadAffinityMask(thread, process);
    EXPECT_NE(before, 0u);
    ::SetThreadAffinityMask(thread, before);
    return before;
}

uint64_t ProcessMask() {
    uint64_t mask = 0;
    EXPECT_TRUE(RealOs().GetProcessAffinityMask(mask));
    return mask;
}

// Gives the calling thread back the affinity that it had when the guard was
// made, however the test ends, so that no later test runs pinned.
class KeepThreadAffinity {
public:
    KeepThreadAffinity() : m_mask(ThreadAffinity(::GetCurrentThread())) {}
    ~KeepThreadAffinity() {
        ::SetThreadAffinityMask(::GetCurrentThread(), static_cast<DWORD_PTR>(m_mask));
    }
    KeepThreadAffinity(const KeepThreadAffinity&) = delete;
    KeepThreadAffinity& operator=(const KeepThreadAffinity&) = delete;

private:
    uint64_t m_mask;
};

// The counts and the core-type map of the first detection are kept for the
// life of the process, and the walk runs only while none is kept: the walk
// test starts without them and leaves none behind.
void ForgetAlderLakeDetection() {
    intel::g_alderLakeHybridCounts = {};
    intel::g_alderLakeHybridMap = {};
}

TEST(Win32AffinityTest, EachSingleProcessorMaskMovesTheThreadThere) {
    const KeepThreadAffinity keep;
    const uint64_t original = ProcessMask();
    ASSERT_NE(original, 0u);
    const uint64_t before = ThreadAffinity(::GetCurrentThread());
    uint64_t first = 0;
    bool moved = false;
    for (int i = 0; i < 64; ++i) {
        if (((original >> i) & 1u) == 0) {
            continue;
        }
        SCOPED_TRACE(i);
        uint64_t previous = 0;
        ASSERT_TRUE(RealOs().SetThreadAffinityMask(uint64_t{1} << i, previous));
        if (!moved) {
            moved = true;
            first = previous;
        } else {
            EXPECT_EQ(std::popcount(previous), 1) << "the processor visited before";
        }
        // Already there when the call returns, with no yield of our own.
        EXPECT_EQ(::GetCurrentProcessorNumber(), static_cast<DWORD>(i));
        EXPECT_EQ(ProcessMask(), original) << "the process mask stays";
    }
    EXPECT_EQ(first, before);
    uint64_t previous = 0;
    ASSERT_TRUE(RealOs().SetThreadAffinityMask(first, previous));
    EXPECT_EQ(ThreadAffinity(::GetCurrentThread()), before);
}

TEST(Win32AffinityTest, AMaskOutsideTheSystemsProcessorsIsRefused) {
    const uint64_t system = SystemMask();
    if (system == ~uint64_t{0}) {
        GTEST_SKIP() << "all 64 processors exist";
    }
    const KeepThreadAffinity keep;
    uint64_t original = 0;
    ASSERT_TRUE(RealOs().GetProcessAffinityMask(original));
    const uint64_t before = ThreadAffinity(::GetCurrentThread());
    const int missing = std::countr_one(system);
    uint64_t previous = 0x55;
    EXPECT_FALSE(RealOs().SetThreadAffinityMask(uint64_t{1} << missing, previous));
    EXPECT_EQ(previous, 0x55u);
    EXPECT_EQ(ThreadAffinity(::GetCurrentThread()), before);
    uint64_t now = 0;
    ASSERT_TRUE(RealOs().GetProcessAffinityMask(now));
    EXPECT_EQ(now, original);
}

// The restore sets the mask and keeps it, also one that leaves out the
// processor the thread runs on; a mask of processors the system lacks is
// refused and changes nothing.
TEST(Win32AffinityTest, TheRestoreKeepsTheMaskWhereverTheThreadRuns) {
    const uint64_t original = ProcessMask();
    ASSERT_NE(original, 0u);
    const uint64_t before = ThreadAffinity(::GetCurrentThread());
    const uint64_t highest = uint64_t{1} << (63 - std::countl_zero(original));
    const uint64_t others = original & ~highest;
    uint64_t previous = 0;
    ASSERT_TRUE(RealOs().SetThreadAffinityMask(highest, previous));
    if (others != 0) {
        EXPECT_TRUE(RealOs().RestoreThreadAffinity(others));
        EXPECT_EQ(ThreadAffinity(::GetCurrentThread()), others);
    }
    const uint64_t system = SystemMask();
    if (system != ~uint64_t{0}) {
        const uint64_t kept = ThreadAffinity(::GetCurrentThread());
        EXPECT_FALSE(RealOs().RestoreThreadAffinity(uint64_t{1} << std::countr_one(system)));
        EXPECT_EQ(ThreadAffinity(::GetCurrentThread()), kept);
    }
    EXPECT_TRUE(RealOs().RestoreThreadAffinity(previous));
    EXPECT_EQ(ThreadAffinity(::GetCurrentThread()), before);
    EXPECT_EQ(ProcessMask(), original);
}

// The real backend, with a record of where the calling thread ran and what
// the process mask was each time the walk asked a processor for its core
// type (CPUID leaf 0 opens each visit).
class WhereaboutsOs : public platform::Os {
public:
    struct Visit {
        DWORD processor;
        uint64_t processMask;
    };
    std::vector<Visit> visits;
    std::vector<uint64_t> masksSet;
    std::vector<uint64_t> masksRestored;

    platform::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override {
        if (leaf == 0) {
            uint64_t process = 0;
            RealOs().GetProcessAffinityMask(process);
            visits.push_back({::GetCurrentProcessorNumber(), process});
        }
        return RealOs().Cpuid(leaf, subleaf);
    }
    platform::MutexOpening OpenMutex(const std::wstring& name) override {
        return RealOs().OpenMutex(name);
    }
    platform::WaitResult WaitForSingleObject(platform::Handle mutex, uint32_t ms) override {
        return RealOs().WaitForSingleObject(mutex, ms);
    }
    bool ReleaseMutex(platform::Handle mutex) override { return RealOs().ReleaseMutex(mutex); }
    void CloseHandle(platform::Handle handle) override { RealOs().CloseHandle(handle); }
    bool GetProcessAffinityMask(uint64_t& mask) override {
        return RealOs().GetProcessAffinityMask(mask);
    }
    bool SetThreadAffinityMask(uint64_t mask, uint64_t& previous) override {
        masksSet.push_back(mask);
        return RealOs().SetThreadAffinityMask(mask, previous);
    }
    bool RestoreThreadAffinity(uint64_t mask) override {
        masksRestored.push_back(mask);
        return RealOs().RestoreThreadAffinity(mask);
    }
    void Sleep(uint32_t ms) override { RealOs().Sleep(ms); }
    platform::ComInitResult CoInitialize() override { return RealOs().CoInitialize(); }
    void CoUninitialize() override { RealOs().CoUninitialize(); }
    std::unique_ptr<platform::WmiLocator> CreateWmiLocator() override {
        return RealOs().CreateWmiLocator();
    }
    BSTR SysAllocStringLen(const wchar_t* text, uint32_t length) override {
        return RealOs().SysAllocStringLen(text, length);
    }
    void SysFreeString(BSTR text) override { RealOs().SysFreeString(text); }
    std::wstring AnsiToWide(const std::string& text, platform::CodePage cp) override {
        return RealOs().AnsiToWide(text, cp);
    }
    std::string WideToAnsi(const std::wstring& text, platform::CodePage cp) override {
        return RealOs().WideToAnsi(text, cp);
    }
    bool FileExists(const std::wstring& path) override { return RealOs().FileExists(path); }
    std::FILE* OpenFileForReading(const std::wstring& path) override {
        return RealOs().OpenFileForReading(path);
    }
    wchar_t PathSeparator() override { return RealOs().PathSeparator(); }
};

// A host thread that set its own affinity and waits until told to end.
class HostThread {
public:
    explicit HostThread(uint64_t affinity)
        : m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_end(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread([this, affinity] {
              ::SetThreadAffinityMask(::GetCurrentThread(), static_cast<DWORD_PTR>(affinity));
              m_handle = ::OpenThread(THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE,
                                      ::GetCurrentThreadId());
              ::SetEvent(m_ready);
              ::WaitForSingleObject(m_end, INFINITE);
          }) {
        EXPECT_EQ(::WaitForSingleObject(m_ready, 5000), WAIT_OBJECT_0);
    }
    ~HostThread() {
        ::SetEvent(m_end);
        m_thread.join();
        ::CloseHandle(m_handle);
        ::CloseHandle(m_ready);
        ::CloseHandle(m_end);
    }
    HANDLE Handle() { return m_handle; }

private:
    HANDLE m_handle = nullptr;
    HANDLE m_ready;
    HANDLE m_end;
    std::thread m_thread;
};

TEST(Win32AffinityTest, TheHybridWalkMovesOnlyTheCallingThreadAndGivesItsAffinityBack) {
    const uint64_t original = ProcessMask();
    // The walk runs from processor 0 up to the first one the process may not
    // use, bounded by the thread count of MSR 0x35.
    const int reachable = std::countr_one(original);
    ASSERT_GT(reachable, 0);
    const uint32_t threads = static_cast<uint32_t>(reachable);
    // Affinities of the host's own: the calling thread on the highest
    // processor of the process, another thread on the lowest.
    const uint64_t highest = uint64_t{1} << (63 - std::countl_zero(original));
    const uint64_t lowest = original & (~original + 1);
    HostThread other(lowest);
    const KeepThreadAffinity keep;
    ASSERT_NE(::SetThreadAffinityMask(::GetCurrentThread(), static_cast<DWORD_PTR>(highest)), 0u);
    ForgetAlderLakeDetection();

    sim::SimMachine machine;
    machine.SetPci(0, 0, 0, 0, 0xA7008086); // a device id of the Alder Lake table
    machine.SetMsr(0x35, (uint64_t{threads} << 16) | threads);
    WhereaboutsOs os;
    platform::SetOs(&os);
    uint32_t counts[6] = {};
    uint8_t map[64] = {};
    {
        AlderLakeCPU cpu(machine.Table());
        counts[0] = cpu.m_performanceCoresByDeviceId;
        counts[1] = cpu.m_atomCoresByDeviceId;
        counts[3] = cpu.m_performanceThreads;
        counts[4] = cpu.m_atomCores;
        std::copy(std::begin(cpu.m_performanceCoreMap), std::end(cpu.m_performanceCoreMap), map);
    }
    platform::SetOs(nullptr);
    ForgetAlderLakeDetection();

    ASSERT_EQ(os.visits.size(), threads);
    for (uint32_t i = 0; i < threads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(os.masksSet[i], uint64_t{1} << i);
        EXPECT_EQ(os.visits[i].processor, i) << "CPUID ran on the processor visited";
        EXPECT_EQ(os.visits[i].processMask, original) << "the process mask is never changed";
    }
    EXPECT_EQ(os.masksSet.size(), threads) << "one move per processor";
    EXPECT_EQ(os.masksRestored, std::vector<uint64_t>{highest}) << "then the one restore";
    EXPECT_EQ(ThreadAffinity(::GetCurrentThread()), highest) << "the caller's own affinity";
    EXPECT_EQ(ThreadAffinity(other.Handle()), lowest) << "another thread keeps its affinity";
    EXPECT_EQ(ProcessMask(), original);

    EXPECT_EQ(counts[0], 8u);
    EXPECT_EQ(counts[1], 16u);
    // Every visited processor is counted once, as a P-core thread (marked in
    // the map) or as an atom core.
    EXPECT_EQ(counts[3] + counts[4], threads);
    uint32_t marked = 0;
    for (int i = 0; i < 64; ++i) {
        marked += map[i];
        if (i >= reachable) {
            EXPECT_EQ(map[i], 0) << i;
        }
    }
    EXPECT_EQ(marked, counts[3]);
}

} // namespace
