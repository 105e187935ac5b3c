// A small host program: loads the library at run time, resolves its exports
// by name, hands it a simulated machine and prints what the library reports.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quenmar.h"
#include "support/SimMachine.h"

namespace {

struct Library {
    void* handle = nullptr;
    template <typename F> F Get(const char* name) const {
        void* symbol = dlsym(handle, name);
        if (symbol == nullptr) {
            std::fprintf(stderr, "export %s not found\n", name);
            std::exit(1);
        }
        return reinterpret_cast<F>(symbol);
    }
};

std::string Narrow(BSTR text) {
    std::string out;
    if (text == nullptr) {
        return out;
    }
    for (uint32_t i = 0; i < SysStringLen(text); ++i) {
        out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    }
    return out;
}

// A desktop board with a few register values set.
void BuildMachine(sim::SimMachine& m) {
    m.SetPci(0, 0, 0, 0, 0x46608086);    // host bridge: vendor 0x8086
    m.SetPci(0, 0x1F, 0, 0, 0x7A848086); // LPC bridge
    m.SetMsr(0x35, (8u << 16) | 16u, 0); // 8 cores, 16 threads
    m.SetMsr(0xCE, 0x00002400, 0x00000800);
    m.SetMsr(0x198, 0x00002C00, 0);
    m.SetMsr(0x19C, 0x88370000, 0);
    m.SetMsr(0x1A2, 0x00640000, 0);
    m.SetMsr(0x1AD, 0x2B2B2C2C, 0x2A2A2A2B);
    m.SetMsr(0x620, 0x00000B2E, 0);
    m.SetMsr(0x621, 0x00000024, 0);
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : QUENMAR_LIBRARY_FILE;
    Library lib;
    lib.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib.handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    auto init = lib.Get<uint8_t (*)(const wchar_t*, const HwAccessTable*)>("CPUInitialization");
    auto release = lib.Get<void (*)()>("CPURelease");
    auto info = lib.Get<void (*)(BSTR*, int)>("GetCPUInfo");
    auto coresThreads = lib.Get<void (*)(uint32_t*, uint32_t*)>("GetCPUCoreAndThread");
    auto temp = lib.Get<void (*)(uint32_t*)>("GetCPUCoreTemp");
    auto tjmax = lib.Get<void (*)(uint32_t*)>("GetCPUCoreTempTjmax");
    auto mult = lib.Get<void (*)(float*)>("GetCPUMutilper");
    auto maxMin = lib.Get<void (*)(float*, float*)>("GetCPUMaxMinRatio");
    auto ring = lib.Get<void (*)(float*)>("GetRingMutilper");
    auto turbo = lib.Get<void (*)(uint32_t*, uint8_t*)>("GetCPUTurboRatio");

    sim::SimMachine machine;
    BuildMachine(machine);

    std::printf("Quenmar demo host\n");
    std::printf("library: %s\n", path);
    const uint8_t ready = init(L".", machine.Table());
    std::printf("CPUInitialization -> %u\n", ready);

    BSTR text = nullptr;
    const char* names[] = {
        "CPUID leaf 1", "brand",   "code name",      "",   "socket", "process", "revision", "brand",
        "instructions", "L1 data", "L1 instruction", "L2", "L3"};
    for (int item = 0; item <= 12; ++item) {
        if (item == 3 || item == 7) {
            continue;
        }
        text = nullptr;
        info(&text, item);
        std::printf("  %-15s %s\n", names[item], Narrow(text).c_str());
        SysFreeString(text);
    }
    uint32_t cores = 0, threads = 0;
    coresThreads(&cores, &threads);
    std::printf("cores / threads: %u / %u\n", cores, threads);
    uint32_t t = 0, tj = 0;
    temp(&t);
    tjmax(&tj);
    std::printf("temperature readout: %u below TjMax %u\n", t, tj);
    float m = 0, maxRatio = 0, minRatio = 0, ringRatio = 0;
    mult(&m);
    maxMin(&maxRatio, &minRatio);
    ring(&ringRatio);
    std::printf("multiplier: %.1f (guaranteed %.1f, minimum %.1f), ring %.1f\n", m, maxRatio,
                minRatio, ringRatio);
    uint32_t maxTurbo = 0;
    uint8_t ratios[32] = {};
    turbo(&maxTurbo, ratios);
    std::printf("turbo ratios (max %u):", maxTurbo);
    for (int i = 0; i < 8; ++i) {
        std::printf(" %u", ratios[i]);
    }
    std::printf("\n");
    std::printf("register accesses made: %zu\n", machine.Accesses().size());
    release();
    std::printf("released; hardware release calls: %d\n", machine.ReleaseCount());
    dlclose(lib.handle);
    return 0;
}
