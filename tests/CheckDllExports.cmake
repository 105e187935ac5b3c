# Checks the export table of quenmar.dll: exactly the 44 names, numbered 1 to
# 44 in the byte order of the names, and imports of system DLLs only (the C++
# runtime is linked in). llvm-readobj prints the real ordinals.
#   cmake -DLIBRARY=quenmar.dll -DREADOBJ=llvm-readobj -P CheckDllExports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ExportNames.cmake)
set(expected ${QUENMAR_EXPORT_NAMES})
list(SORT expected COMPARE STRING CASE SENSITIVE)

execute_process(COMMAND ${READOBJ} --coff-exports ${LIBRARY}
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READOBJ} --coff-exports failed on ${LIBRARY}")
endif()

# Each export is printed as "Ordinal: N" followed by "Name: NAME".
string(REPLACE "\n" ";" lines "${out}")
set(found)
set(ordinal "")
foreach(line IN LISTS lines)
    if(line MATCHES "^ *Ordinal: ([0-9]+) *$")
        set(ordinal ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ *Name: ([^ ]*) *$")
        list(APPEND found "${ordinal}:${CMAKE_MATCH_1}")
        set(ordinal "")
    endif()
endforeach()

set(wanted)
set(n 1)
foreach(name IN LISTS expected)
    list(APPEND wanted "${n}:${name}")
    math(EXPR n "${n} + 1")
endforeach()

if(NOT found STREQUAL wanted)
    set(missing ${wanted})
    if(found)
        list(REMOVE_ITEM missing ${found})
    endif()
    set(extra ${found})
    list(REMOVE_ITEM extra ${wanted})
    message(FATAL_ERROR "export table of ${LIBRARY} differs (ordinal:name)\n"
        " missing: ${missing}\n extra: ${extra}")
endif()

# Imports: system DLLs only.
set(allowed KERNEL32.DLL MSVCRT.DLL OLE32.DLL OLEAUT32.DLL)
execute_process(COMMAND ${READOBJ} --coff-imports ${LIBRARY}
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READOBJ} --coff-imports failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
    if(line MATCHES "^ *Name: ([^ ]+\\.[dD][lL][lL]) *$")
        string(TOUPPER "${CMAKE_MATCH_1}" dll)
        if(NOT dll IN_LIST allowed)
            message(FATAL_ERROR "${LIBRARY} imports ${CMAKE_MATCH_1}, which is not a system DLL")
        endif()
    endif()
endforeach()
message(STATUS "quenmar.dll exports the 44 names with ordinals 1 to 44")
