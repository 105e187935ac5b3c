// Controller: construction and release, the command store and the copy-out of
// results.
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

void Controller::SetCommand(u32 command, u32 infoItem, u32 arg1, u8 byteArg1, u32 arg2, u32 arg3,
                            float floatArg, u8 byteArg2, u32 arg4, u32 arg5, u32 arg6) {
    m_command = command;
    CommandBlock& block = g_commandBlock;
    block.infoItem = infoItem;
    block.arg1 = arg1;
    block.byteArg1 = byteArg1;
    block.arg2 = arg2;
    block.arg3 = arg3;
    block.floatArg = floatArg;
    block.byteArg2 = byteArg2;
    block.arg4 = arg4;
    block.arg5 = arg5;
    block.arg6 = arg6;
    // Every request starts from zero results, so that a result this request's
    // operation does not write goes out as 0 (an empty text) and never as a
    // value an earlier request left.
    block.result1 = 0;
    block.result2 = 0;
    block.result3 = 0;
    block.result4 = 0;
    block.floatResult1 = 0.0f;
    block.floatResult2 = 0.0f;
    block.doubleResult = 0.0;
    block.byteResult = 0;
    std::memset(block.turboRatios, 0, sizeof block.turboRatios);
    std::memset(block.atomTurboRatios, 0, sizeof block.atomTurboRatios);
    block.infoText.clear();
}

void Controller::FetchResults(BSTR* infoText, u32* result1, u32* result2, u32* result3,
                              float* floatResult1, float* floatResult2, u32* result4,
                              double* doubleResult, u8* byteResult) {
    const CommandBlock& block = g_commandBlock;
    if (infoText != nullptr) {
        // A failed allocation hands out a null BSTR rather than an exception.
        *infoText = platform::GetOs().SysAllocStringLen(
            block.infoText.c_str(), static_cast<uint32_t>(block.infoText.size()));
    }
    if (result1 != nullptr) {
        *result1 = block.result1;
    }
    if (result2 != nullptr) {
        *result2 = block.result2;
    }
    if (result3 != nullptr) {
        *result3 = block.result3;
    }
    if (floatResult1 != nullptr) {
        *floatResult1 = block.floatResult1;
    }
    if (floatResult2 != nullptr) {
        *floatResult2 = block.floatResult2;
    }
    if (result4 != nullptr) {
        *result4 = block.result4;
    }
    if (doubleResult != nullptr) {
        *doubleResult = block.doubleResult;
    }
    if (byteResult != nullptr) {
        *byteResult = block.byteResult;
    }
}

void Controller::FetchTurboRatios(u32* maxRatio, u8 ratios[32]) {
    if (maxRatio != nullptr) {
        *maxRatio = g_commandBlock.result1;
    }
    if (ratios != nullptr) {
        std::memcpy(ratios, g_commandBlock.turboRatios, sizeof g_commandBlock.turboRatios);
    }
}

void Controller::FetchAtomTurboRatios(u8 ratios[32]) {
    if (ratios != nullptr) {
        std::memcpy(ratios, g_commandBlock.atomTurboRatios, sizeof g_commandBlock.atomTurboRatios);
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
