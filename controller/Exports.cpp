// The 44 exported functions. Every export holds the request lock for its whole
// run and lets no C++ exception reach the host.
#include "quenmar.h"

#include "controller/Dispatcher.h"

namespace {

// The parameter fields of one request; a field the request does not name is
// stored as 0 (infoItem as 13).
struct Params {
    // The exports fill these fields with designated initializers, which must follow the
    // declaration order. Moving a field here breaks the exports that name it together with
    // another.
    u32 infoItem = kNoInfoItem;
    u32 arg1 = 0;
    u8 byteArg1 = 0;
    u32 arg2 = 0;
    u32 arg3 = 0;
    float floatArg = 0.0f;
    u8 byteArg2 = 0;
    u32 arg4 = 0;
    u32 arg5 = 0;
    u32 arg6 = 0;
};

// Stores the request and runs it, but copies nothing out: a getter calls the matching Fetch method
// next, inside the same Serve body, before another request can overwrite the command block. If the
// operation throws, that fetch is skipped and the host's variables stay as they were.
template <u32 Code> void Run(Controller& controller, const Params& p) {
    controller.SetCommand(Code, p.infoItem, p.arg1, p.byteArg1, p.arg2, p.arg3, p.floatArg,
                          p.byteArg2, p.arg4, p.arg5, p.arg6);
    controller.Dispatch<Code>();
}

// Runs `body` under the request lock when a controller exists. A call from a
// thread that already holds the lock does nothing. An exception (a failed
// allocation) ends the request; the lock is given back and the host sees no
// effect beyond what the request had already done.
template <typename Body> void Serve(Body&& body) noexcept {
    // The guard lives inside the try block, so the lock is already released when the handler runs.
    try {
        RequestGuard guard(g_commandMutex);
        // The controller is tested only after the lock is taken, because CPURelease clears the
        // pointer under the same lock. On this early return the host's output variables are not
        // written, whereas a controller without a model makes the command getters write 0.
        if (!guard.Held() || g_controller == nullptr) {
            return;
        }
        // The body may delete the controller, as CPURelease does, so nothing after this call may
        // use it.
        body(*g_controller);
    } catch (...) {
    }
}

// Params is brace-initialised, where an implicit int to u32 conversion would be a narrowing error.
// The value wraps modulo 2^32, so -1 is stored as 0xFFFFFFFF, and Dispatch casts it back to int.
u32 U(int value) {
    return static_cast<u32>(value);
}

} // namespace

extern "C" {

// Does not go through Serve, since it must run while no controller exists and has a value to
// return. Once a controller exists, further calls ignore both arguments and return the flag of the
// first one until CPURelease. The constructor keeps the two pointers themselves, not copies of
// what they point to.
QUENMAR_API uint8_t QUENMAR_CALL CPUInitialization(const wchar_t* directory,
                                                   const HwAccessTable* hwTable) {
    try {
        RequestGuard guard(g_commandMutex);
        // A nested call on the thread that holds the lock gets 0, whatever the state of the
        // library.
        if (!guard.Held()) {
            return 0;
        }
        if (g_controller == nullptr) {
            // Published only once fully built. If the constructor throws, g_controller stays null,
            // the call returns 0 and a later call can try again.
            Controller* controller = new Controller(directory, hwTable);
            g_controller = controller;
        }
        return g_controller->m_initialized;
    } catch (...) {
        return 0;
    }
}

// Returns the library to the state in which CPUInitialization builds a new controller; without a
// controller it does nothing.
QUENMAR_API void QUENMAR_CALL CPURelease(void) {
    Serve([](Controller& c) {
        // Cleared first, so that the global does not point to a dying object. Release works on c
        // and g_cpu and does not need it.
        g_controller = nullptr;
        // Must come before the delete: the destructor is defaulted and does not free the model.
        c.Release();
        // The lock is a global of its own, not a member of the controller, so the guard in Serve
        // can still release it afterwards.
        delete &c;
    });
}

// The host owns the BSTR it receives and frees it. Whatever *text held before is overwritten
// without being freed. A null text skips the allocation.
QUENMAR_API void QUENMAR_CALL GetCPUInfo(BSTR* text, int item) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CPU_INFO>(c, {.infoItem = U(item)});
        c.FetchResults(text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

// Either pointer may be null. A non-null ratios receives all 32 bytes, and the array size in the
// signature is not enforced, so the host must provide that much room.
QUENMAR_API void QUENMAR_CALL GetCPUTurboRatio(uint32_t* maxRatio, uint8_t ratios[32]) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CPU_TURBO_RATIO>(c, {});
        c.FetchTurboRatios(maxRatio, ratios);
    });
}

QUENMAR_API void QUENMAR_CALL GetCPUMaxMinRatio(float* maxRatio, float* minRatio) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CPU_MAX_MIN_RATIO>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, maxRatio, minRatio, nullptr, nullptr,
                       nullptr);
    });
}

// The setters have no result, so the host is not told whether the operation took effect.
QUENMAR_API void QUENMAR_CALL SetCPUTurboRatio(int index, uint8_t ratio) {
    Serve([&](Controller& c) {
        Run<CMD_SET_CPU_TURBO_RATIO>(c, {.arg1 = U(index), .byteArg1 = ratio});
    });
}

// The ratio is the fifth argument of FetchResults, floatResult1. These calls are positional, and a
// pointer moved to another slot of the same type would compile and deliver a different field.
QUENMAR_API void QUENMAR_CALL GetCPUMutilper(float* ratio) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CPU_MUTILPER>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, ratio, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL GetRingMutilper(float* ratio) {
    Serve([&](Controller& c) {
        Run<CMD_GET_RING_MUTILPER>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, ratio, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL GetRingsetMutilper(float* ratio) {
    Serve([&](Controller& c) {
        Run<CMD_GET_RINGSET_MUTILPER>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, ratio, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

// With command 0x10, param 0 and raw 1 the fields are arg1 = 0x10, arg2 = 0 and byteArg2 = 1, and
// the answer returns through result4.
QUENMAR_API void QUENMAR_CALL GetMailBoxData(uint32_t command, uint32_t param, uint8_t raw,
                                             uint32_t* data) {
    Serve([&](Controller& c) {
        Run<CMD_GET_MAILBOX_DATA>(c, {.arg1 = command, .arg2 = param, .byteArg2 = raw});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, data, nullptr,
                       nullptr);
    });
}

// The domain goes in arg2, where Dispatch reads it for both offset commands; arg1 stays 0.
QUENMAR_API void QUENMAR_CALL GetMailBoxOffsetData(uint32_t domain, uint32_t* offset) {
    Serve([&](Controller& c) {
        Run<CMD_GET_MAILBOX_OFFSET_DATA>(c, {.arg2 = domain});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, offset, nullptr,
                       nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL GetCPUCoreTemp(uint32_t* value) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CPU_CORE_TEMP>(c, {});
        c.FetchResults(nullptr, value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL GetCPUCoreTempTjmax(uint32_t* value) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CPU_CORE_TEMP_TJMAX>(c, {});
        c.FetchResults(nullptr, value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL SetCPUMutilper(float ratio, uint8_t altPath, uint8_t maxRatio) {
    Serve([&](Controller& c) {
        // maxRatio is named first only because byteArg1 is declared before byteArg2; Dispatch
        // passes altPath to the model ahead of it.
        Run<CMD_SET_CPU_MUTILPER>(c,
                                  {.byteArg1 = maxRatio, .floatArg = ratio, .byteArg2 = altPath});
    });
}

QUENMAR_API void QUENMAR_CALL SetRingMutilper(float ratio) {
    Serve([&](Controller& c) { Run<CMD_SET_RING_MUTILPER>(c, {.floatArg = ratio}); });
}

QUENMAR_API void QUENMAR_CALL ChangPSate(void) {
    Serve([&](Controller& c) { Run<CMD_CHANG_PSATE>(c, {}); });
}

QUENMAR_API void QUENMAR_CALL SetPB0Ratio(float ratio) {
    Serve([&](Controller& c) { Run<CMD_SET_PB0_RATIO>(c, {.floatArg = ratio}); });
}

QUENMAR_API void QUENMAR_CALL SetPB1Ratio(float ratio) {
    Serve([&](Controller& c) { Run<CMD_SET_PB1_RATIO>(c, {.floatArg = ratio}); });
}

QUENMAR_API void QUENMAR_CALL SetPB2Ratio(float ratio) {
    Serve([&](Controller& c) { Run<CMD_SET_PB2_RATIO>(c, {.floatArg = ratio}); });
}

QUENMAR_API void QUENMAR_CALL SetMailBoxData(uint32_t command, uint32_t param, uint32_t value,
                                             uint8_t raw) {
    Serve([&](Controller& c) {
        Run<CMD_SET_MAILBOX_DATA>(c,
                                  {.arg1 = command, .arg2 = param, .byteArg2 = raw, .arg4 = value});
    });
}

// Uses arg2 and arg4 like SetMailBoxData, but without a command or a raw flag.
QUENMAR_API void QUENMAR_CALL SetMailBoxOffsetData(uint32_t domain, uint32_t offset) {
    Serve([&](Controller& c) {
        Run<CMD_SET_MAILBOX_OFFSET_DATA>(c, {.arg2 = domain, .arg4 = offset});
    });
}

QUENMAR_API void QUENMAR_CALL GetCPUsetMutilper(float* ratio) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CPU_SET_MUTILPER>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, ratio, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

// The byte is stored as given, not reduced to 0 or 1.
QUENMAR_API void QUENMAR_CALL SetCPUEIST(uint8_t enable) {
    Serve([&](Controller& c) { Run<CMD_SET_CPU_EIST>(c, {.byteArg2 = enable}); });
}

QUENMAR_API void QUENMAR_CALL SetCPUTurboBoost(uint8_t flag) {
    Serve([&](Controller& c) { Run<CMD_SET_CPU_TURBO_BOOST>(c, {.byteArg2 = flag}); });
}

QUENMAR_API void QUENMAR_CALL GetCoreClock(double* mhz) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CORE_CLOCK>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, mhz, nullptr);
    });
}

// The parameters are not in field order: address 0x0005A000 on die 0 is stored as arg4 =
// 0x0005A000 and arg1 = 0, and the value read returns through result4.
QUENMAR_API void QUENMAR_CALL AMD_READ_SMU(uint32_t* value, uint32_t address, uint32_t die) {
    Serve([&](Controller& c) {
        Run<CMD_AMD_READ_SMU>(c, {.arg1 = die, .arg4 = address});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, value, nullptr,
                       nullptr);
    });
}

// The mask and the bits are handed to the model unchanged, and unlike the read no die is given.
QUENMAR_API void QUENMAR_CALL AMD_WRITE_SMU(uint32_t address, uint32_t andMask, uint32_t orBits) {
    Serve([&](Controller& c) {
        Run<CMD_AMD_WRITE_SMU>(c, {.arg4 = address, .arg5 = andMask, .arg6 = orBits});
    });
}

QUENMAR_API void QUENMAR_CALL GetAPUFrequency(float* mhz) {
    Serve([&](Controller& c) {
        Run<CMD_GET_APU_FREQUENCY>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, mhz, nullptr, nullptr, nullptr, nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL GetCoreNum(uint32_t* value) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CORE_NUM>(c, {});
        c.FetchResults(nullptr, value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

// Writes 1 or 0; 0 is also the answer when the controller has no model.
QUENMAR_API void QUENMAR_CALL bAM3Plus(uint8_t* value) {
    Serve([&](Controller& c) {
        Run<CMD_B_AM3_PLUS>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       value);
    });
}

QUENMAR_API void QUENMAR_CALL GetTDP(uint32_t* watts) {
    Serve([&](Controller& c) {
        Run<CMD_GET_TDP>(c, {});
        c.FetchResults(nullptr, watts, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

// PL2 comes before PL1, here and in SetPowerLimit. The three values are result1, result2 and
// result3, and each pointer may be null.
QUENMAR_API void QUENMAR_CALL GetPowerLimit(uint32_t* pl2Watts, uint32_t* pl1Watts,
                                            uint32_t* pl1WindowSeconds) {
    Serve([&](Controller& c) {
        Run<CMD_GET_POWER_LIMIT>(c, {});
        c.FetchResults(nullptr, pl2Watts, pl1Watts, pl1WindowSeconds, nullptr, nullptr, nullptr,
                       nullptr, nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds) {
    Serve([&](Controller& c) {
        // Limits of 125 and 95 watts with a window of 28 seconds are stored as arg1 = 125, arg2 =
        // 95 and arg3 = 28.
        Run<CMD_SET_POWER_LIMIT>(
            c, {.arg1 = U(pl2Watts), .arg2 = U(pl1Watts), .arg3 = U(pl1WindowSeconds)});
    });
}

QUENMAR_API void QUENMAR_CALL GetCurrentLimit(uint32_t* amps) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CURRENT_LIMIT>(c, {});
        c.FetchResults(nullptr, amps, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL SetCurrentLimit(uint32_t amps) {
    Serve([&](Controller& c) { Run<CMD_SET_CURRENT_LIMIT>(c, {.arg1 = amps}); });
}

QUENMAR_API void QUENMAR_CALL GetTVBFreqClip(uint32_t* on) {
    Serve([&](Controller& c) {
        Run<CMD_GET_TVB_FREQ_CLIP>(c, {});
        c.FetchResults(nullptr, on, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL SetTVBFreqClip(int on) {
    Serve([&](Controller& c) { Run<CMD_SET_TVB_FREQ_CLIP>(c, {.arg1 = U(on)}); });
}

// The host receives the whole part only, since Dispatch truncates the model's float.
QUENMAR_API void QUENMAR_CALL GetCPUPerCoreRatio(uint32_t* ratio) {
    Serve([&](Controller& c) {
        Run<CMD_GET_CPU_PER_CORE_RATIO>(c, {});
        c.FetchResults(nullptr, ratio, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    });
}

QUENMAR_API void QUENMAR_CALL SetCPUAtomTurboRatio(int index, uint8_t ratio) {
    Serve([&](Controller& c) {
        Run<CMD_SET_CPU_ATOM_TURBO_RATIO>(c, {.arg1 = U(index), .byteArg1 = ratio});
    });
}

// Needs room for 32 bytes, as GetCPUTurboRatio does, but has no maximum to hand out.
QUENMAR_API void QUENMAR_CALL GetAtomTurboRatio(uint8_t ratios[32]) {
    Serve([&](Controller& c) {
        Run<CMD_GET_ATOM_TURBO_RATIO>(c, {});
        c.FetchAtomTurboRatios(ratios);
    });
}

QUENMAR_API void QUENMAR_CALL bX3DCPU(uint8_t* value) {
    Serve([&](Controller& c) {
        Run<CMD_B_X3D_CPU>(c, {});
        c.FetchResults(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       value);
    });
}

// This getter and the two below read fields of the model directly and leave the command block
// alone. Without a model they therefore write nothing, where the command getters write 0.
QUENMAR_API void QUENMAR_CALL GetCPUCoreAndThread(uint32_t* cores, uint32_t* threads) {
    Serve([&](Controller& c) { c.GetCPUCoreAndThread(cores, threads); });
}

// Copies the model's whole core map; a null map makes the call do nothing.
QUENMAR_API void QUENMAR_CALL GetCurrentCPUInfo(uint8_t map[64]) {
    Serve([&](Controller& c) { c.GetCurrentCPUInfo(map); });
}

// All six pointers are required: a single null one means that none of the values is written,
// whereas GetCPUCoreAndThread skips just the null one.
QUENMAR_API void QUENMAR_CALL GetHmpCPUInfo(uint32_t* performanceCoresByDeviceId,
                                            uint32_t* atomCoresByDeviceId,
                                            uint32_t* performanceCores,
                                            uint32_t* performanceThreads, uint32_t* atomCores,
                                            uint32_t* atomThreads) {
    Serve([&](Controller& c) {
        c.GetHmpCPUInfo(performanceCoresByDeviceId, atomCoresByDeviceId, performanceCores,
                        performanceThreads, atomCores, atomThreads);
    });
}

} // extern "C"
