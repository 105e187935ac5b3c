// The Win32 backend's process affinity, and the hybrid-core walk over it: the
// process really moves to each logical processor in turn and gets its mask
// back.
#include <windows.h>

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "intel/AlderLakeCPU.h"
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

TEST(Win32AffinityTest, EachSingleProcessorMaskMovesTheProcessThere) {
    uint64_t original = 0;
    ASSERT_TRUE(RealOs().GetProcessAffinityMask(original));
    ASSERT_NE(original, 0u);
    for (int i = 0; i < 64; ++i) {
        if (((original >> i) & 1u) == 0) {
            continue;
        }
        SCOPED_TRACE(i);
        ASSERT_TRUE(RealOs().SetProcessAffinityMask(uint64_t{1} << i));
        uint64_t now = 0;
        ASSERT_TRUE(RealOs().GetProcessAffinityMask(now));
        EXPECT_EQ(now, uint64_t{1} << i);
        ::Sleep(0);
        EXPECT_EQ(::GetCurrentProcessorNumber(), static_cast<DWORD>(i));
    }
    ASSERT_TRUE(RealOs().SetProcessAffinityMask(original));
    uint64_t restored = 0;
    ASSERT_TRUE(RealOs().GetProcessAffinityMask(restored));
    EXPECT_EQ(restored, original);
}

TEST(Win32AffinityTest, AMaskOutsideTheSystemsProcessorsIsRefused) {
    const uint64_t system = SystemMask();
    if (system == ~uint64_t{0}) {
        GTEST_SKIP() << "all 64 processors exist";
    }
    uint64_t original = 0;
    ASSERT_TRUE(RealOs().GetProcessAffinityMask(original));
    const int missing = std::countr_one(system);
    EXPECT_FALSE(RealOs().SetProcessAffinityMask(uint64_t{1} << missing));
    uint64_t now = 0;
    ASSERT_TRUE(RealOs().GetProcessAffinityMask(now));
    EXPECT_EQ(now, original);
}

// The real backend, with a record of where the process was each time a
// single-processor affinity took effect.
class WhereaboutsOs : public platform::Os {
public:
    struct Visit {
        uint64_t mask;
        DWORD processor;
    };
    std::vector<Visit> visits;
    std::vector<uint64_t> masksSet;

    platform::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override {
        return RealOs().Cpuid(leaf, subleaf);
    }
    platform::Handle OpenMutex(const std::wstring& name) override {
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
    bool SetProcessAffinityMask(uint64_t mask) override {
        masksSet.push_back(mask);
        if (!RealOs().SetProcessAffinityMask(mask)) {
            return false;
        }
        if (std::popcount(mask) == 1) {
            ::Sleep(0);
            visits.push_back({mask, ::GetCurrentProcessorNumber()});
        }
        return true;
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
    wchar_t PathSeparator() override { return RealOs().PathSeparator(); }
};

TEST(Win32AffinityTest, TheHybridWalkVisitsEveryProcessorAndRestoresTheMask) {
    uint64_t original = 0;
    ASSERT_TRUE(RealOs().GetProcessAffinityMask(original));
    // The walk runs from processor 0 up to the first one the process may not
    // use, bounded by the thread count of MSR 0x35.
    const int reachable = std::countr_one(original);
    ASSERT_GT(reachable, 0);
    const uint32_t threads = static_cast<uint32_t>(reachable);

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

    ASSERT_EQ(os.visits.size(), threads);
    for (uint32_t i = 0; i < threads; ++i) {
        EXPECT_EQ(os.visits[i].mask, uint64_t{1} << i);
        EXPECT_EQ(os.visits[i].processor, i);
    }
    ASSERT_FALSE(os.masksSet.empty());
    EXPECT_EQ(os.masksSet.back(), original);
    uint64_t now = 0;
    ASSERT_TRUE(RealOs().GetProcessAffinityMask(now));
    EXPECT_EQ(now, original);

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
