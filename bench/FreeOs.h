// FreeOs: an OS layer whose calls cost next to nothing. It answers CPUID
// with what the real layer answered the first time each leaf was asked, and
// every other call as the real layer does on a machine without the mailbox
// mutex, without a map file and with COM at hand. Starting the library over
// it leaves only the library's own work (and the host's table, which costs
// nothing here) to be measured.
#pragma once

#include <vector>

#include "platform/Os.h"

namespace bench {

class FreeOs : public platform::Os {
public:
    explicit FreeOs(platform::Os& real) : m_real(real) { m_real.GetProcessAffinityMask(m_mask); }

    platform::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override {
        for (const Leaf& known : m_leaves) {
            if (known.leaf == leaf && known.subleaf == subleaf) {
                return known.regs;
            }
        }
        const platform::CpuidRegs regs = m_real.Cpuid(leaf, subleaf);
        m_leaves.push_back({leaf, subleaf, regs});
        return regs;
    }
    platform::MutexOpening OpenMutex(const std::wstring&) override { return {}; }
    platform::WaitResult WaitForSingleObject(platform::Handle, uint32_t) override {
        return platform::WaitResult::Signaled;
    }
    bool ReleaseMutex(platform::Handle) override { return true; }
    void CloseHandle(platform::Handle) override {}
    bool GetProcessAffinityMask(uint64_t& mask) override {
        mask = m_mask;
        return true;
    }
    bool SetThreadAffinityMask(uint64_t, uint64_t& previous) override {
        previous = m_mask;
        return true;
    }
    bool RestoreThreadAffinity(uint64_t) override { return true; }
    void Sleep(uint32_t) override {}
    platform::ComInitResult CoInitialize() override { return platform::ComInitResult::Ok; }
    void CoUninitialize() override {}
    std::unique_ptr<platform::WmiLocator> CreateWmiLocator() override { return nullptr; }
    BSTR SysAllocStringLen(const wchar_t* text, uint32_t length) override {
        return m_real.SysAllocStringLen(text, length);
    }
    void SysFreeString(BSTR text) override { m_real.SysFreeString(text); }
    // Byte for byte: the texts of this measurement are ASCII.
    std::wstring AnsiToWide(const std::string& text, platform::CodePage) override {
        return std::wstring(text.begin(), text.end());
    }
    std::string WideToAnsi(const std::wstring& text, platform::CodePage) override {
        std::string out;
        out.reserve(text.size());
        for (wchar_t c : text) {
            out.push_back(static_cast<char>(c));
        }
        return out;
    }
    bool FileExists(const std::wstring&) override { return false; }
    std::FILE* OpenFileForReading(const std::wstring&) override { return nullptr; }
    wchar_t PathSeparator() override { return m_real.PathSeparator(); }

private:
    struct Leaf {
        uint32_t leaf;
        uint32_t subleaf;
        platform::CpuidRegs regs;
    };
    platform::Os& m_real;
    uint64_t m_mask = 0;
    std::vector<Leaf> m_leaves;
};

} // namespace bench
