// A small host program: loads the library at run time, resolves its exports
// by name, hands it a simulated machine built from a named profile and
// prints what the library detected and reports.
//
//   quenmar_demo [profile] [library]     profiles: see --list
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A machine profile: the host bridge and LPC bridge that detection reads,
// and the register values of the board. The processor's CPUID is this
// computer's own: the library executes it directly.
struct Profile {
    const char* name;
    const char* description;
    const char* expected; // the class the library should build
    void (*build)(sim::SimMachine&);
};

// Registers of an Intel desktop processor with 8 cores and 16 threads.
void IntelRegisters(sim::SimMachine& m) {
    m.SetMsr(0x35, (8u << 16) | 16u, 0);
    m.SetMsr(0xCE, 0x00002400, 0x00000800);
    m.SetMsr(0x198, 0x00002C00, 0);
    m.SetMsr(0x19C, 0x88370000, 0);
    m.SetMsr(0x1A2, 0x00640000, 0);
    // Turbo ratios 44, 44, 43, 43, 43, 42, 42, 42 for 1 to 8 active cores,
    // in groups of one core each: a model that reads the ratios per core and
    // one that expands the groups build the same table.
    m.SetMsr(0x1AD, 0x2B2B2C2C, 0x2A2A2A2B);
    m.SetMsr(0x1AE, 0x04030201, 0x08070605);
    // The maximum ratio, 44: the board firmware's byte, and the processor's
    // answer to the mailbox's maximum-ratio query for the models that ask it.
    m.SetCmos(0xC6, 0x2C);
    m.SetMailboxReply(0x02, 0, 0x2C);
    m.SetMsr(0x620, 0x00000B2E, 0);
    m.SetMsr(0x621, 0x00000024, 0);
}

void X299Board(sim::SimMachine& m) {
    m.SetPci(0, 0, 0, 0, 0x20208086);    // host bridge: vendor 0x8086
    m.SetPci(0, 0x1F, 0, 0, 0xA2D28086); // LPC bridge of the X299 chipset
    IntelRegisters(m);
    m.SetMsr(0x35, (10u << 16) | 20u, 0);
    // Ten cores in groups of two: 44 up to four active cores, 43 up to ten.
    m.SetMsr(0x1AE, 0x08060402, 0x0A0A0A0A);
}

void Z690Board(sim::SimMachine& m) {
    m.SetPci(0, 0, 0, 0, 0x46608086);    // host bridge 0x4660: 8 P-cores, 8 E-cores
    m.SetPci(0, 0x1F, 0, 0, 0x7A848086); // LPC bridge of the Z690 chipset
    IntelRegisters(m);
    m.SetMsr(0x35, (16u << 16) | 24u, 0);
    m.SetFirmwareReply(0x80000301, 0x80000300, 1); // a refresh part
}

// The turbo line reads the Intel turbo-ratio register and the board's
// maximum-ratio bytes 0xE0 and 0xC6: an AMD processor has no such register and
// this board's firmware sets neither byte, so the line shows zeros.
void Am4Board(sim::SimMachine& m) {
    m.SetPci(0, 0, 0, 0, 0x14801022);    // host bridge: vendor 0x1022
    m.SetPci(0, 0x14, 3, 0, 0x790E1022); // the FCH's LPC bridge
    m.SetPci(0, 0x18, 3, 0xE8, 0x0000B000);
}

const Profile kProfiles[] = {
    {"x299", "Intel X299 board (chipset code 0xD2), 10 cores, 20 threads", "SkyLakeCPU_X",
     X299Board},
    {"z690", "Intel Z690 board, host bridge 0x4660, 16 cores, 24 threads",
     "the class of this computer's CPUID signature: AlderLakeCPU on Alder/Raptor Lake, "
     "SkyLakeCPU for a signature of no other class",
     Z690Board},
    {"am4", "AMD board without a map file", "AM4APU or AM5APU by this computer's CPUID signature",
     Am4Board},
};

const Profile* FindProfile(const char* name) {
    for (const Profile& p : kProfiles) {
        if (std::strcmp(p.name, name) == 0) {
            return &p;
        }
    }
    return nullptr;
}

void ListProfiles() {
    std::printf("profiles:\n");
    for (const Profile& p : kProfiles) {
        std::printf("  %-6s %s\n", p.name, p.description);
    }
}

// What the constructor's register accesses say about the model that was
// built: the class names are not exported, but the host sees every access.
const char* ModelFamily(const sim::SimMachine& m, size_t firstModelAccess) {
    bool coreCount = false, refreshQuery = false;
    const auto& accesses = m.Accesses();
    for (size_t i = firstModelAccess; i < accesses.size(); ++i) {
        const sim::Access& a = accesses[i];
        coreCount |= a.op == sim::Op::ReadMsr && a.address == 0x35;
        refreshQuery |= a.op == sim::Op::WritePhysicalDword &&
                        a.address == sim::kFirmwareMailboxInterface && a.low == 0x80000301;
    }
    if (refreshQuery) {
        return "a hybrid Intel model (AlderLakeCPU or ArrowLakeCPU): it asked the firmware "
               "whether the part is a refresh part";
    }
    if (coreCount) {
        return "an Intel model: it counted cores and threads from MSR 0x35";
    }
    if (accesses.size() == firstModelAccess) {
        return "an AMD model: its constructor touched no register, CPUID alone";
    }
    return "unknown";
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--list") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: %s [profile] [library]\n", argv[0]);
        ListProfiles();
        return 0;
    }
    const char* profileName = argc > 1 ? argv[1] : "x299";
    const Profile* profile = FindProfile(profileName);
    if (profile == nullptr) {
        std::fprintf(stderr, "unknown profile %s\n", profileName);
        ListProfiles();
        return 2;
    }
    const char* path = argc > 2 ? argv[2] : QUENMAR_LIBRARY_FILE;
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
    auto hmp = lib.Get<void (*)(uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*)>(
        "GetHmpCPUInfo");
    auto coreMap = lib.Get<void (*)(uint8_t*)>("GetCurrentCPUInfo");
    auto coreNum = lib.Get<void (*)(uint32_t*)>("GetCoreNum");
    auto temp = lib.Get<void (*)(uint32_t*)>("GetCPUCoreTemp");
    auto tjmax = lib.Get<void (*)(uint32_t*)>("GetCPUCoreTempTjmax");
    auto mult = lib.Get<void (*)(float*)>("GetCPUMutilper");
    auto maxMin = lib.Get<void (*)(float*, float*)>("GetCPUMaxMinRatio");
    auto ring = lib.Get<void (*)(float*)>("GetRingMutilper");
    auto turbo = lib.Get<void (*)(uint32_t*, uint8_t*)>("GetCPUTurboRatio");

    sim::SimMachine machine;
    profile->build(machine);

    std::printf("Quenmar demo host\n");
    std::printf("library: %s\n", path);
    std::printf("profile: %s (%s)\n", profile->name, profile->description);
    std::printf("expected model: %s\n", profile->expected);
    const uint8_t ready = init(L".", machine.Table());
    std::printf("CPUInitialization -> %u\n", ready);
    // Detection reads the host bridge and the LPC bridge; the model's
    // constructor comes after.
    std::printf("detected: %s\n", ModelFamily(machine, 2));

    BSTR text = nullptr;
    const char* names[] = {"CPUID leaf 1",   "brand",    "code name",   "reserved",     "socket",
                           "process",        "revision", "brand again", "instructions", "L1 data",
                           "L1 instruction", "L2",       "L3"};
    std::printf("identification texts:\n");
    for (int item = 0; item <= 12; ++item) {
        text = nullptr;
        info(&text, item);
        std::printf("  %2d %-15s %s\n", item, names[item], Narrow(text).c_str());
        SysFreeString(text);
    }
    uint32_t cores = 0, threads = 0;
    coresThreads(&cores, &threads);
    std::printf("cores / threads: %u / %u\n", cores, threads);
    uint32_t h[6] = {};
    hmp(&h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
    std::printf("hybrid: by device id %u P + %u E; counted %u P-cores (%u threads), %u E-cores "
                "(%u threads)\n",
                h[0], h[1], h[2], h[3], h[4], h[5]);
    uint8_t map[64] = {};
    coreMap(map);
    std::printf("P-core map:");
    for (uint8_t b : map) {
        std::printf("%u", b);
    }
    std::printf("\n");
    uint32_t n = 0;
    coreNum(&n);
    std::printf("core number field: %u\n", n);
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
