// CPU: the abstract processor-model base class. The fifteen model classes
// derive from it directly and override what their processors do differently.
// The virtual operations stand in a fixed slot order; do not reorder them.
#pragma once

#include <cstdint>
#include <string>

#include "HwAccessTable.h"
#include "platform/Os.h"

using u8 = uint8_t;
using u32 = uint32_t;

// Item numbers of GetCPUInfo, the same for every model.
namespace CPUInfoItem {
enum : int {
    CpuidLeaf1 = 0,
    BrandString = 1,
    CodeName = 2,
    Reserved = 3,
    Socket = 4,
    ProcessNode = 5,
    Revision = 6,
    BrandStringCopy = 7,
    InstructionSets = 8,
    L1DataCache = 9,
    L1InstructionCache = 10,
    L2Cache = 11,
    L3Cache = 12,
};
}

// The overclocking mailbox register and the name of its system-wide mutex.
constexpr u32 OC_MAILBOX_MSR = 0x150;
constexpr wchar_t OC_MAILBOX_MUTEX_NAME[] = L"Global\\Access_Intel_OC_Mailbox";

// Mailbox commands that more than one operation sends.
constexpr u32 OC_CMD_WRITE_ICCMAX = 0x13;
constexpr u32 OC_CMD_READ_SWITCHES = 0x18;
constexpr u32 OC_CMD_WRITE_SWITCHES = 0x19;

// Intel registers read by the base class and the model bodies alike.
constexpr u32 MSR_CORE_THREAD_COUNT = 0x35;
constexpr u32 MSR_PLATFORM_INFO = 0xCE;
constexpr u32 MSR_TURBO_RATIO_LIMIT = 0x1AD;

// The SMN index/data pair in PCI configuration space of device 0, function 0.
constexpr u32 SMN_INDEX_REG = 0xB8;
constexpr u32 SMN_DATA_REG = 0xBC;

// The firmware mailbox at two fixed physical addresses.
constexpr u32 FIRMWARE_MAILBOX_DATA = 0xFEDC5DA0;
constexpr u32 FIRMWARE_MAILBOX_INTERFACE = 0xFEDC5DA4;

class CPU {
public:
    CPU();
    virtual ~CPU();

    CPU(const CPU&) = delete;
    CPU& operator=(const CPU&) = delete;

    // --- The 47 virtual operations, in slot order ---
    virtual u32 BuildBitMask(int hiBit, int loBit, bool invert);
    virtual std::wstring GetCPUInfo(int item);
    virtual bool IsTurboDisabled();
    virtual u32 GetCPUTurboRatio(u8 ratios[32]);
    virtual void GetCPUMaxMinRatio(float* max, float* min);
    virtual void GetAtomTurboRatio(u8 ratios[32]);
    virtual void SetCPUTurboRatio(int index, u8 ratio);
    virtual void SetCPUAtomTurboRatio(int index, u8 ratio);
    virtual float GetCPUMutilper();
    virtual float GetRingMutilper();
    virtual float GetRingsetMutilper();
    virtual void GetMailBoxData(u32 command, u32 param, u32* data, u8 raw);
    virtual void GetMailBoxOffsetData(u32 domain, u32* offset);
    virtual void GetCoreAndThreadCount(u32* cores, u32* threads);
    virtual void GetHybridCoreInfo(u32* performanceCoresByDeviceId, u32* atomCoresByDeviceId,
                                   u32* performanceCores, u32* performanceThreads, u32* atomCores,
                                   u32* atomThreads);
    virtual u32 GetCPUCoreTemp();
    virtual u32 GetCPUCoreTempTjmax();
    virtual void SetCPUMutilper(float ratio, u8 altPath, u8 maxRatio) = 0;
    virtual void SetRingMutilper(float ratio);
    virtual void ChangPSate();
    virtual void SetPB0Ratio(float ratio);
    virtual void SetPB1Ratio(float ratio);
    virtual void SetPB2Ratio(float ratio);
    virtual void SetMailBoxData(u32 command, u32 param, u32 value, u8 raw);
    virtual void SetMailBoxOffsetData(u32 domain, u32 offset);
    virtual float GetCPUsetMutilper();
    virtual float GetCPUPerCoreRatio();
    virtual void SetCPUEIST(u8 enable);
    virtual void SetCPUTurboBoost(u8 flag);
    virtual double GetCoreClock();
    virtual void SetCoreClock(double mhz);
    virtual u32 ReadSMU(u32 address, u32 die);
    virtual void WriteSMU(u32 address, u32 andMask, u32 orBits);
    virtual float GetAPUFrequency();
    virtual u32 GetCoreNum();
    virtual bool bAM3Plus();
    virtual u32 GetTDP();
    virtual void GetPowerLimit(u32* pl2Watts, u32* pl1Watts, u32* pl1WindowSeconds);
    virtual void SetPowerLimit(int pl2Watts, int pl1Watts, int pl1WindowSeconds);
    virtual void GetCurrentLimit(u32* amps);
    virtual void SetCurrentLimit(u32 amps);
    virtual void GetTVBFreqClip(u32* on);
    virtual void SetTVBFreqClip(int on);
    virtual bool bX3DCPU();
    virtual double HexTextToDouble(std::wstring text);
    virtual void ReadFirmwareMailbox(u32 command, u32* data, u32* status);
    virtual void WriteFirmwareMailbox(u32 command, u32 data, u32* status);

    // --- Overclocking mailbox (non-virtual) ---
    //
    // Every mailbox sequence, in the base class and in every model, runs
    // through RunOcMailboxSequence, one sequence per lock:
    //
    //     RunOcMailboxSequence([&] {
    //         OcMailboxRead(0x16, 0);
    //         if (OcMailboxReplyOk()) {
    //             OcMailboxWrite(0x17, 0, (m_msrLow & BuildBitMask(11, 0, true)) | amps * 4);
    //         }
    //     });
    //
    // The body runs only when the lock rule lets it (see LockOcMailbox) and
    // the mutex is released when it ends. A skipped body touches no register,
    // and the operation hands out nothing made from the scratch pair: a
    // getter that returns its value reports 0 when the body did not run (the
    // return value tells whether it ran), one that writes an out-parameter
    // inside the body leaves it untouched.
    //
    // A read-then-write sequence writes nothing when its read's reply has a
    // non-zero status (OcMailboxReplyOk): a word built from it could change
    // fields the host never asked to change.
    template <class Sequence> bool RunOcMailboxSequence(Sequence&& sequence);

    // The lock rule, for a body that cannot be one callable.
    // While the model holds no handle because the mailbox mutex did not
    // exist, it first tries to open the mutex again (never creating it),
    // since another program may have created it in the meantime: once
    // opened, the handle is kept for the model's life and waited for below;
    // still absent, true (run unlocked); refused, false, and the model is
    // then refused as after a refused open at construction.
    // A refused model: false without any open or wait.
    // With a handle: a wait of 5 ms; after WAIT_ABANDONED one release and a
    // wait of 3000 ms, after WAIT_TIMEOUT a wait of 2995 ms. True when the
    // last wait obtained the mutex: run the sequence, then UnlockOcMailbox().
    // False otherwise: skip it, and do not call UnlockOcMailbox() (an
    // abandoned last wait has already been released). Never waits longer
    // than 3005 ms in all.
    bool LockOcMailbox();
    // Releases the mutex after a sequence that LockOcMailbox() let run.
    void UnlockOcMailbox();
    // Opens the mailbox mutex by name into m_ocMailboxMutex (none unless it
    // was opened) and marks the model refused when it exists but could not
    // be opened. At construction, and before a sequence while it is absent.
    void OpenOcMailboxMutex();

    // The high half of a request: bit 31 set, the parameter from bit 8 (its
    // low byte in bits 15:8, its second byte in bits 23:16), the command in
    // bits 7:0. Bits that do not fit are dropped, so nothing reaches bits
    // 30:24 or a neighbouring field.
    static u32 OcMailboxCommandWord(u32 command, u32 parameter);
    // Whether a command and parameter given by the host fit the command word
    // (command 0..0xFF, parameter 0..0xFFFF). The operations that take them
    // from the host refuse a request that does not fit: they touch nothing.
    static bool OcMailboxRequestFits(u32 command, u32 parameter);
    // Whether SetMailBoxData may run for these arguments: a write command of
    // 1 or more (command 0 has no read command below it) that fits the
    // command word, and for the non-raw forms a value that fits their 12-bit
    // field. A request that does not fit touches nothing.
    static bool SetMailBoxDataFits(u32 command, u32 parameter, u32 value, u8 raw);
    // The data word that SetMailBoxData writes, built from the word `data`
    // read with the read command: `value` itself when raw is non-zero; for
    // command 0x13 `data` with bits 11:0 replaced by `value`; otherwise `data`
    // with bits 19:8 replaced by `value` and bit 20 set for a non-zero value
    // (cleared for 0). Only the raw form does not depend on `data`.
    u32 SetMailBoxDataWord(u32 data, u32 command, u32 value, u8 raw);
    // A read request: WriteMsr(0x150, 0, command word), then the reply read
    // into the scratch pair (data in m_msrLow, status in bits 7:0 of
    // m_msrHigh). Call inside a sequence only.
    void OcMailboxRead(u32 command, u32 parameter);
    // Whether the last reply read into the scratch pair has status 0 (bits
    // 7:0 of m_msrHigh).
    bool OcMailboxReplyOk() const;
    // A write request: WriteMsr(0x150, data, command word). No reply is read.
    // Call inside a sequence only.
    void OcMailboxWrite(u32 command, u32 parameter, u32 data);

    // --- Turbo-ratio byte (non-virtual) ---
    // Byte `index` (0..7, byte k being bits 8k+7:8k) of the register value in
    // the scratch pair := ratio, every other bit kept. Any other index (a
    // negative one included, taken as unsigned) changes nothing.
    void ReplaceScratchRatioByte(u32 index, u8 ratio);

    // --- WMI cache-size text (non-virtual) ---
    std::wstring GetL3CacheText();
    std::wstring GetCacheDeviceId();
    std::wstring QueryWmiProperty(std::wstring className, std::wstring property);

    // --- State shared by all models, in declaration order ---
    const HwAccessTable* m_hwTable = nullptr;
    platform::Handle m_ocMailboxMutex = nullptr;
    // The mailbox mutex exists but could not be opened (at construction or
    // at an open tried again before a sequence): every sequence is skipped
    // rather than run against the program that holds it, and no further
    // open is tried.
    bool m_ocMailboxMutexRefused = false;
    u32 m_msrLow = 0;
    u32 m_msrHigh = 0;
    u32 m_coreCount = 0;
    u32 m_coreCountCopy = 0;
    u32 m_threadCount = 0;
    u32 m_performanceCoresByDeviceId = 0;
    u32 m_performanceCores = 0;
    u32 m_atomCoresByDeviceId = 0;
    u32 m_atomCores = 0;
    u32 m_performanceThreads = 0;
    u32 m_atomThreads = 0;
    double m_coreClockOffset = 0.0;
    std::wstring m_brandName;
    std::wstring m_cacheDeviceId;
    std::wstring m_l3CacheText;
    u8 m_performanceCoreMap[64] = {};
};

template <class Sequence> bool CPU::RunOcMailboxSequence(Sequence&& sequence) {
    if (!LockOcMailbox()) {
        return false;
    }
    struct Unlock {
        CPU& cpu;
        ~Unlock() { cpu.UnlockOcMailbox(); }
    } unlock{*this};
    sequence();
    return true;
}
