// Controller: construction and release, and the topology getters. The command
// store and the copy-out of results are inline in Controller.h.
#include "controller/Controller.h"

#include <cstring>

Controller* g_controller = nullptr;
const HwAccessTable* g_hwTable = nullptr;
const wchar_t* g_directory = nullptr;
CPU* g_cpu = nullptr;
CommandBlock g_commandBlock;
RequestLock g_commandMutex;

u32 TruncateRatio(float ratio) {
    if (!(ratio == ratio)) {
        return 0;
    }
    if (ratio >= 2147483648.0f) {
        return 0x7FFFFFFFu;
    }
    if (ratio <= -2147483648.0f) {
        return 0x80000000u;
    }
    return static_cast<u32>(static_cast<int32_t>(ratio));
}

Controller::Controller(const wchar_t* directory, const HwAccessTable* hwTable) {
    g_hwTable = hwTable;
    g_directory = directory;
    // COM is not taken here for the controller's life: each piece of WMI
    // work initialises it around itself, on the thread that does it.
    try {
        const std::wstring socket = LookupBoardSocket();
        m_initialized = CreateProcessorModel(socket);
    } catch (...) {
        // The half-built controller is never published: give back what it
        // took so that the library stays idle.
        delete g_cpu;
        g_cpu = nullptr;
        throw;
    }
}

Controller::~Controller() = default;

void Controller::Release() {
    if (m_initialized != 0 && g_cpu != nullptr) {
        delete g_cpu;
        g_cpu = nullptr;
    }
}

void Controller::GetCPUCoreAndThread(u32* cores, u32* threads) {
    if (g_cpu == nullptr) {
        return;
    }
    if (cores != nullptr) {
        *cores = g_cpu->m_coreCount;
    }
    if (threads != nullptr) {
        *threads = g_cpu->m_threadCount;
    }
}

void Controller::GetCurrentCPUInfo(u8 map[64]) {
    if (g_cpu == nullptr || map == nullptr) {
        return;
    }
    std::memcpy(map, g_cpu->m_performanceCoreMap, sizeof g_cpu->m_performanceCoreMap);
}

void Controller::GetHmpCPUInfo(u32* performanceCoresByDeviceId, u32* atomCoresByDeviceId,
                               u32* performanceCores, u32* performanceThreads, u32* atomCores,
                               u32* atomThreads) {
    if (g_cpu == nullptr || performanceCoresByDeviceId == nullptr ||
        atomCoresByDeviceId == nullptr || performanceCores == nullptr ||
        performanceThreads == nullptr || atomCores == nullptr || atomThreads == nullptr) {
        return;
    }
    *performanceCoresByDeviceId = g_cpu->m_performanceCoresByDeviceId;
    *atomCoresByDeviceId = g_cpu->m_atomCoresByDeviceId;
    *performanceCores = g_cpu->m_performanceCores;
    *performanceThreads = g_cpu->m_performanceThreads;
    *atomCores = g_cpu->m_atomCores;
    *atomThreads = g_cpu->m_atomThreads;
}
