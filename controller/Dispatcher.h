// Controller::Dispatch: the one operation of the model object that a
// command calls, with the stored parameters, and where its result goes. A
// request export names its command at compile time, so it runs its own case
// only; Controller::DispatchCommand serves a command known only at run time.
#pragma once

#include "controller/Controller.h"

// The switch is on the template argument, not on m_command, so each instantiation comes down to
// one call on the model. SetCommand must have run first: it stores the parameters read here and
// zeroes the result fields, which the Fetch methods copy out afterwards. The command block is
// shared by the whole process, so the exports keep the request lock from the store to the
// copy-out.
template <u32 Command> inline void Controller::Dispatch() {
    // Without a model the results keep the zeros from SetCommand, so the host still receives 0 or
    // an empty text.
    if (m_initialized == 0 || g_cpu == nullptr) {
        return;
    }
    CPU& cpu = *g_cpu;
    CommandBlock& b = g_commandBlock;
    switch (Command) {
    case CMD_GET_CPU_INFO:
        b.infoText = cpu.GetCPUInfo(static_cast<int>(b.infoItem));
        break;
    case CMD_GET_CPU_TURBO_RATIO:
        // One call gives two results: the return value goes to result1 and the model fills the
        // table in place, both for FetchTurboRatios.
        b.result1 = cpu.GetCPUTurboRatio(b.turboRatios);
        break;
    case CMD_GET_CPU_MAX_MIN_RATIO:
        cpu.GetCPUMaxMinRatio(&b.floatResult1, &b.floatResult2);
        break;
    case CMD_SET_CPU_TURBO_RATIO:
        cpu.SetCPUTurboRatio(static_cast<int>(b.arg1), b.byteArg1);
        break;
    case CMD_GET_CPU_MUTILPER:
        b.floatResult1 = cpu.GetCPUMutilper();
        break;
    case CMD_GET_RING_MUTILPER:
        b.floatResult1 = cpu.GetRingMutilper();
        break;
    case CMD_GET_RINGSET_MUTILPER:
        b.floatResult1 = cpu.GetRingsetMutilper();
        break;
    case CMD_GET_MAILBOX_DATA:
        cpu.GetMailBoxData(b.arg1, b.arg2, &b.result4, b.byteArg2);
        break;
    case CMD_GET_MAILBOX_OFFSET_DATA:
        cpu.GetMailBoxOffsetData(b.arg2, &b.result4);
        break;
    case CMD_GET_CPU_CORE_TEMP:
        b.result1 = cpu.GetCPUCoreTemp();
        break;
    case CMD_GET_CPU_CORE_TEMP_TJMAX:
        b.result1 = cpu.GetCPUCoreTempTjmax();
        break;
    case CMD_SET_CPU_MUTILPER:
        // byteArg2 is the export's altPath and byteArg1 its maxRatio, so the two bytes go in the
        // reverse of their field order.
        cpu.SetCPUMutilper(b.floatArg, b.byteArg2, b.byteArg1);
        break;
    case CMD_SET_RING_MUTILPER:
        cpu.SetRingMutilper(b.floatArg);
        break;
    case CMD_CHANG_PSATE:
        cpu.ChangPSate();
        break;
    case CMD_SET_PB0_RATIO:
        cpu.SetPB0Ratio(b.floatArg);
        break;
    case CMD_SET_PB1_RATIO:
        cpu.SetPB1Ratio(b.floatArg);
        break;
    case CMD_SET_PB2_RATIO:
        cpu.SetPB2Ratio(b.floatArg);
        break;
    case CMD_SET_MAILBOX_DATA:
        // The value to write travels in arg4; arg3 is read by the power limit case alone.
        cpu.SetMailBoxData(b.arg1, b.arg2, b.arg4, b.byteArg2);
        break;
    case CMD_SET_MAILBOX_OFFSET_DATA:
        cpu.SetMailBoxOffsetData(b.arg2, b.arg4);
        break;
    case CMD_GET_CPU_SET_MUTILPER:
        b.floatResult1 = cpu.GetCPUsetMutilper();
        break;
    case CMD_SET_CPU_EIST:
        cpu.SetCPUEIST(b.byteArg2);
        break;
    case CMD_SET_CPU_TURBO_BOOST:
        cpu.SetCPUTurboBoost(b.byteArg2);
        break;
    case CMD_GET_CORE_CLOCK:
        b.doubleResult = cpu.GetCoreClock();
        break;
    case CMD_AMD_READ_SMU:
        // arg4 holds the address and arg1 the die.
        b.result4 = cpu.ReadSMU(b.arg4, b.arg1);
        break;
    case CMD_AMD_WRITE_SMU:
        cpu.WriteSMU(b.arg4, b.arg5, b.arg6);
        break;
    case CMD_GET_APU_FREQUENCY:
        b.floatResult1 = cpu.GetAPUFrequency();
        break;
    case CMD_GET_CORE_NUM:
        b.result1 = cpu.GetCoreNum();
        break;
    case CMD_B_AM3_PLUS:
        b.byteResult = cpu.bAM3Plus() ? 1 : 0;
        break;
    case CMD_GET_TDP:
        b.result1 = cpu.GetTDP();
        break;
    case CMD_GET_POWER_LIMIT:
        cpu.GetPowerLimit(&b.result1, &b.result2, &b.result3);
        break;
    case CMD_SET_POWER_LIMIT:
        // The casts undo U() in the exports: a negative argument such as -1, stored as 0xFFFFFFFF,
        // reaches the model as -1 again.
        cpu.SetPowerLimit(static_cast<int>(b.arg1), static_cast<int>(b.arg2),
                          static_cast<int>(b.arg3));
        break;
    case CMD_GET_CURRENT_LIMIT:
        cpu.GetCurrentLimit(&b.result1);
        break;
    case CMD_SET_CURRENT_LIMIT:
        cpu.SetCurrentLimit(b.arg1);
        break;
    case CMD_GET_TVB_FREQ_CLIP:
        cpu.GetTVBFreqClip(&b.result1);
        break;
    case CMD_SET_TVB_FREQ_CLIP:
        cpu.SetTVBFreqClip(static_cast<int>(b.arg1));
        break;
    case CMD_GET_CPU_PER_CORE_RATIO:
        // The one float result that goes out as an integer: 45.9 becomes 45, and -1.5 becomes -1,
        // which the host sees as 0xFFFFFFFF.
        b.result1 = TruncateRatio(cpu.GetCPUPerCoreRatio());
        break;
    case CMD_SET_CPU_ATOM_TURBO_RATIO:
        cpu.SetCPUAtomTurboRatio(static_cast<int>(b.arg1), b.byteArg1);
        break;
    case CMD_GET_ATOM_TURBO_RATIO:
        // Entries the model does not write stay 0 from SetCommand.
        cpu.GetAtomTurboRatio(b.atomTurboRatios);
        break;
    case CMD_B_X3D_CPU:
        b.byteResult = cpu.bX3DCPU() ? 1 : 0;
        break;
    default:
        break;
    }
}
