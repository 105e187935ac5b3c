# The 44 names that the shipped library exports, in their order of the
# exported interface.
set(QUENMAR_EXPORT_NAMES
    CPUInitialization CPURelease GetCPUInfo GetCPUCoreAndThread GetCoreNum GetCurrentCPUInfo
    GetHmpCPUInfo bAM3Plus bX3DCPU GetCPUMutilper GetCPUsetMutilper SetCPUMutilper
    GetCPUMaxMinRatio GetCPUTurboRatio SetCPUTurboRatio GetAtomTurboRatio SetCPUAtomTurboRatio
    GetCPUPerCoreRatio GetRingMutilper GetRingsetMutilper SetRingMutilper SetPB0Ratio
    SetPB1Ratio SetPB2Ratio ChangPSate GetCoreClock GetAPUFrequency SetCPUEIST SetCPUTurboBoost
    GetPowerLimit SetPowerLimit GetTDP GetCurrentLimit SetCurrentLimit GetTVBFreqClip
    SetTVBFreqClip GetCPUCoreTemp GetCPUCoreTempTjmax GetMailBoxData SetMailBoxData
    GetMailBoxOffsetData SetMailBoxOffsetData AMD_READ_SMU AMD_WRITE_SMU)
list(LENGTH QUENMAR_EXPORT_NAMES count)
if(NOT count EQUAL 44)
    message(FATAL_ERROR "expected list holds ${count} names")
endif()
