// Controller: the one process-wide object through which every request
// reaches the processor-model object.
#pragma once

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
