// CommandBlock: the parameters and results of the request being served. One
// process-wide instance, zero at load. Each request stores all its parameters
// and clears every result field before its operation runs.
#pragma once

#include <cstdint>
#include <string>

#include "cpu/CPU.h"

enum CommandCode : u32 {
    CMD_GET_CPU_INFO = 1,
    CMD_GET_CPU_TURBO_RATIO = 2,
    CMD_GET_CPU_MAX_MIN_RATIO = 3,
    CMD_SET_CPU_TURBO_RATIO = 4,
    CMD_GET_CPU_MUTILPER = 5,
    CMD_GET_RING_MUTILPER = 6,
    CMD_GET_RINGSET_MUTILPER = 7,
    CMD_GET_MAILBOX_DATA = 8,
    CMD_GET_MAILBOX_OFFSET_DATA = 9,
    CMD_GET_CPU_CORE_TEMP = 10,
    CMD_GET_CPU_CORE_TEMP_TJMAX = 11,
    CMD_SET_CPU_MUTILPER = 12,
    CMD_SET_RING_MUTILPER = 13,
    CMD_CHANG_PSATE = 14,
    CMD_SET_PB0_RATIO = 15,
    CMD_SET_PB1_RATIO = 16,
    CMD_SET_PB2_RATIO = 17,
    CMD_SET_MAILBOX_DATA = 18,
    CMD_SET_MAILBOX_OFFSET_DATA = 19,
    CMD_GET_CPU_SET_MUTILPER = 20,
    CMD_SET_CPU_EIST = 21,
    CMD_SET_CPU_TURBO_BOOST = 22,
    CMD_GET_CORE_CLOCK = 23,
    CMD_AMD_READ_SMU = 24,
    CMD_AMD_WRITE_SMU = 25,
    CMD_GET_APU_FREQUENCY = 26,
    CMD_GET_CORE_NUM = 27,
    CMD_B_AM3_PLUS = 28,
    CMD_GET_TDP = 29,
    CMD_GET_POWER_LIMIT = 30,
    CMD_SET_POWER_LIMIT = 31,
    CMD_GET_CURRENT_LIMIT = 32,
    CMD_SET_CURRENT_LIMIT = 33,
    CMD_GET_TVB_FREQ_CLIP = 34,
    CMD_SET_TVB_FREQ_CLIP = 35,
    CMD_GET_CPU_PER_CORE_RATIO = 36,
    CMD_SET_CPU_ATOM_TURBO_RATIO = 37,
    CMD_GET_ATOM_TURBO_RATIO = 38,
    CMD_B_X3D_CPU = 39,
};

// The infoItem that every request but GetCPUInfo stores.
constexpr u32 kNoInfoItem = 13;

struct CommandBlock {
    // Parameters
    u32 infoItem = 0;
    u32 arg1 = 0;
    u8 byteArg1 = 0;
    u32 arg2 = 0;
    u32 arg3 = 0;
    float floatArg = 0.0f;
    u8 byteArg2 = 0;
    u32 arg4 = 0;
    u32 arg5 = 0;
    u32 arg6 = 0;
    // Results
    u32 result1 = 0;
    u32 result2 = 0;
    u32 result3 = 0;
    u32 result4 = 0;
    float floatResult1 = 0.0f;
    float floatResult2 = 0.0f;
    double doubleResult = 0.0;
    u8 byteResult = 0;
    u8 turboRatios[32] = {};
    u8 atomTurboRatios[32] = {};
    std::wstring infoText;
};
