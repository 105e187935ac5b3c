// RecordingOs: the real OS layer with a record of the calls made through it,
// kept as closures that make the same call again. Replaying the record
// costs what the OS layer's own calls cost, so the difference to the run
// that made them is the library's own work.
#pragma once

#include <functional>
#include <vector>

#include "platform/Os.h"

namespace bench {

class RecordingOs : public platform::Os {
public:
    explicit RecordingOs(platform::Os& real) : m_real(real) {}

    void StartRecording() {
        m_calls.clear();
        m_recording = true;
    }
    void StopRecording() { m_recording = false; }
    size_t CallCount() const { return m_calls.size(); }
    // Makes every recorded call again, in order, on the real layer.
    void Replay() const {
        for (const auto& call : m_calls) {
            call(m_real);
        }
    }

    platform::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override {
        Note([this, leaf, subleaf](platform::Os& os) { benchmark_sink = os.Cpuid(leaf, subleaf).eax; });
        return m_real.Cpuid(leaf, subleaf);
    }
    platform::Handle OpenMutex(const std::wstring& name) override {
        Note([=](platform::Os& os) {
            platform::Handle h = os.OpenMutex(name);
            if (h != nullptr) {
                os.CloseHandle(h);
            }
        });
        return m_real.OpenMutex(name);
    }
    platform::WaitResult WaitForSingleObject(platform::Handle mutex, uint32_t timeoutMs) override {
        return m_real.WaitForSingleObject(mutex, timeoutMs);
    }
    bool ReleaseMutex(platform::Handle mutex) override { return m_real.ReleaseMutex(mutex); }
    void CloseHandle(platform::Handle handle) override { m_real.CloseHandle(handle); }
    bool GetProcessAffinityMask(uint64_t& mask) override {
        Note([](platform::Os& os) {
            uint64_t m = 0;
            os.GetProcessAffinityMask(m);
        });
        return m_real.GetProcessAffinityMask(mask);
    }
    bool SetProcessAffinityMask(uint64_t mask) override {
        // Replayed as a read and a write of the mask found, so that the
        // replay leaves the process where it is.
        Note([](platform::Os& os) {
            uint64_t m = 0;
            if (os.GetProcessAffinityMask(m)) {
                os.SetProcessAffinityMask(m);
            }
        });
        return m_real.SetProcessAffinityMask(mask);
    }
    void Sleep(uint32_t milliseconds) override { m_real.Sleep(milliseconds); }
    platform::ComInitResult CoInitialize() override {
        Note([](platform::Os& os) { os.CoInitialize(); });
        return m_real.CoInitialize();
    }
    void CoUninitialize() override {
        Note([](platform::Os& os) { os.CoUninitialize(); });
        m_real.CoUninitialize();
    }
    std::unique_ptr<platform::WmiLocator> CreateWmiLocator() override {
        Note([](platform::Os& os) { os.CreateWmiLocator(); });
        return m_real.CreateWmiLocator();
    }
    BSTR SysAllocStringLen(const wchar_t* text, uint32_t length) override {
        return m_real.SysAllocStringLen(text, length);
    }
    void SysFreeString(BSTR text) override { m_real.SysFreeString(text); }
    std::wstring AnsiToWide(const std::string& text, platform::CodePage codePage) override {
        Note([=](platform::Os& os) { os.AnsiToWide(text, codePage); });
        return m_real.AnsiToWide(text, codePage);
    }
    std::string WideToAnsi(const std::wstring& text, platform::CodePage codePage) override {
        Note([=](platform::Os& os) { os.WideToAnsi(text, codePage); });
        return m_real.WideToAnsi(text, codePage);
    }
    bool FileExists(const std::wstring& path) override {
        Note([=](platform::Os& os) { os.FileExists(path); });
        return m_real.FileExists(path);
    }
    wchar_t PathSeparator() override { return m_real.PathSeparator(); }

    // Where replayed results go, so that no replayed call is optimised away.
    volatile uint32_t benchmark_sink = 0;

private:
    void Note(std::function<void(platform::Os&)> call) {
        if (m_recording) {
            m_calls.push_back(std::move(call));
        }
    }

    platform::Os& m_real;
    bool m_recording = false;
    std::vector<std::function<void(platform::Os&)>> m_calls;
};

} // namespace bench
