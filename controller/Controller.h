// Controller: the one process-wide object through which every request
// reaches the processor-model object.
#pragma once

#include <cstring>
#include <string>

#include "controller/CommandBlock.h"
#include "controller/RequestLock.h"
#include "cpu/CPU.h"

class Controller {
public:
    Controller(const wchar_t* directory, const HwAccessTable* hwTable);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    void Release();

    void SetCommand(u32 command, u32 infoItem, u32 arg1, u8 byteArg1, u32 arg2, u32 arg3,
                    float floatArg, u8 byteArg2, u32 arg4, u32 arg5, u32 arg6);
    void DispatchCommand();
    // The same for a command known at compile time (controller/Dispatcher.h).
    template <u32 Command> void Dispatch();
    void FetchResults(BSTR* infoText, u32* result1, u32* result2, u32* result3, float* floatResult1,
                      float* floatResult2, u32* result4, double* doubleResult, u8* byteResult);
    void FetchTurboRatios(u32* maxRatio, u8 ratios[32]);
    void FetchAtomTurboRatios(u8 ratios[32]);
    void GetCPUCoreAndThread(u32* cores, u32* threads);
    void GetCurrentCPUInfo(u8 map[64]);
    void GetHmpCPUInfo(u32* performanceCoresByDeviceId, u32* atomCoresByDeviceId,
                       u32* performanceCores, u32* performanceThreads, u32* atomCores,
                       u32* atomThreads);

    // Board-to-socket lookup: the socket text for the board, or empty.
    static std::wstring LookupBoardSocket();
    static std::wstring GetBoardId(const std::wstring& product);
    // Detection and model factory: 0 without a table, else 1 with g_cpu set.
    u8 CreateProcessorModel(const std::wstring& socket);

    u8 m_initialized = 0;
    u32 m_command = 0;
};

// The per-core ratio as the host receives it: truncated toward zero to a
// signed 32-bit integer. NaN gives 0 and values beyond the range saturate,
// so that no conversion is undefined.
u32 TruncateRatio(float ratio);

// Process-wide state.
extern Controller* g_controller;
extern const HwAccessTable* g_hwTable;
extern const wchar_t* g_directory;
extern CPU* g_cpu;
extern CommandBlock g_commandBlock;
extern RequestLock g_commandMutex;

// The command store and the copy-out run in every request: defined here so
// that each export's own parameters and results are stored and copied
// directly.

inline void Controller::SetCommand(u32 command, u32 infoItem, u32 arg1, u8 byteArg1, u32 arg2,
                                   u32 arg3, float floatArg, u8 byteArg2, u32 arg4, u32 arg5,
                                   u32 arg6) {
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

inline void Controller::FetchResults(BSTR* infoText, u32* result1, u32* result2, u32* result3,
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

inline void Controller::FetchTurboRatios(u32* maxRatio, u8 ratios[32]) {
    if (maxRatio != nullptr) {
        *maxRatio = g_commandBlock.result1;
    }
    if (ratios != nullptr) {
        std::memcpy(ratios, g_commandBlock.turboRatios, sizeof g_commandBlock.turboRatios);
    }
}

inline void Controller::FetchAtomTurboRatios(u8 ratios[32]) {
    if (ratios != nullptr) {
        std::memcpy(ratios, g_commandBlock.atomTurboRatios, sizeof g_commandBlock.atomTurboRatios);
    }
}
