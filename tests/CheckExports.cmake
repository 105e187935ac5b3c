# Checks the shipped library's dynamic symbol table and the module-definition
# file against the 44 exported names.
set(EXPECTED
    CPUInitialization CPURelease GetCPUInfo GetCPUCoreAndThread GetCoreNum GetCurrentCPUInfo
    GetHmpCPUInfo bAM3Plus bX3DCPU GetCPUMutilper GetCPUsetMutilper SetCPUMutilper
    GetCPUMaxMinRatio GetCPUTurboRatio SetCPUTurboRatio GetAtomTurboRatio SetCPUAtomTurboRatio
    GetCPUPerCoreRatio GetRingMutilper GetRingsetMutilper SetRingMutilper SetPB0Ratio
    SetPB1Ratio SetPB2Ratio ChangPSate GetCoreClock GetAPUFrequency SetCPUEIST SetCPUTurboBoost
    GetPowerLimit SetPowerLimit GetTDP GetCurrentLimit SetCurrentLimit GetTVBFreqClip
    SetTVBFreqClip GetCPUCoreTemp GetCPUCoreTempTjmax GetMailBoxData SetMailBoxData
    GetMailBoxOffsetData SetMailBoxOffsetData AMD_READ_SMU AMD_WRITE_SMU)
list(LENGTH EXPECTED count)
if(NOT count EQUAL 44)
    message(FATAL_ERROR "expected list holds ${count} names")
endif()
list(SORT EXPECTED COMPARE STRING CASE SENSITIVE)

# Dynamic symbols defined by the library.
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
if(NOT nm_rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(found)
foreach(line IN LISTS nm_lines)
    if(line MATCHES "^[0-9a-fA-F]* +([A-Za-z]) +([^ @]+)")
        set(kind ${CMAKE_MATCH_1})
        set(name ${CMAKE_MATCH_2})
        # Absolute version-node symbols are not exports.
        if(NOT kind STREQUAL "A")
            list(APPEND found ${name})
        endif()
    endif()
endforeach()
list(SORT found COMPARE STRING CASE SENSITIVE)
if(NOT found STREQUAL EXPECTED)
    set(missing ${EXPECTED})
    list(REMOVE_ITEM missing ${found})
    set(extra ${found})
    list(REMOVE_ITEM extra ${EXPECTED})
    message(FATAL_ERROR "export mismatch\n missing: ${missing}\n extra: ${extra}")
endif()

# The module-definition file: the same names, ordinals 1..44 in byte order.
file(STRINGS ${DEF_FILE} def_lines)
set(def_names)
set(expected_ordinal 1)
foreach(line IN LISTS def_lines)
    if(line MATCHES "^[ \t]+([A-Za-z0-9_]+)[ \t]+@([0-9]+)[ \t]*$")
        if(NOT CMAKE_MATCH_2 EQUAL expected_ordinal)
            message(FATAL_ERROR "${CMAKE_MATCH_1} has ordinal ${CMAKE_MATCH_2}, expected ${expected_ordinal}")
        endif()
        list(APPEND def_names ${CMAKE_MATCH_1})
        math(EXPR expected_ordinal "${expected_ordinal} + 1")
    endif()
endforeach()
if(NOT def_names STREQUAL EXPECTED)
    message(FATAL_ERROR "module-definition names differ from the sorted export list:\n ${def_names}")
endif()
message(STATUS "44 exports match")
