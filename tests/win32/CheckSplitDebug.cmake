# Checks that quenmar.dll ships without its debug information: the DLL has no
# .debug_* section and names quenmar.dll.debug in its .gnu_debuglink
# section, and that file lies beside it with the debug sections.
#   cmake -DLIBRARY=bin/quenmar.dll -DREADOBJ=llvm-readobj -P CheckSplitDebug.cmake
cmake_minimum_required(VERSION 3.25)

function(section_names file out)
    execute_process(COMMAND ${READOBJ} --sections ${file}
        OUTPUT_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${READOBJ} --sections failed on ${file}")
    endif()
    string(REGEX MATCHALL "Name: [^ \n]+" names "${text}")
    list(TRANSFORM names REPLACE "^Name: " "")
    set(${out} ${names} PARENT_SCOPE)
endfunction()

section_names(${LIBRARY} shipped)
list(FILTER shipped INCLUDE REGEX "^\\.debug_")
if(shipped)
    message(FATAL_ERROR "${LIBRARY} carries debug sections: ${shipped}")
endif()

execute_process(COMMAND ${READOBJ} --string-dump=.gnu_debuglink ${LIBRARY}
    OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT text MATCHES "\\] quenmar\\.dll\\.debug\n")
    message(FATAL_ERROR "${LIBRARY} does not name quenmar.dll.debug as its debug file")
endif()

get_filename_component(dir ${LIBRARY} DIRECTORY)
set(debug_file ${dir}/quenmar.dll.debug)
if(NOT EXISTS ${debug_file})
    message(FATAL_ERROR "${debug_file} is missing")
endif()
section_names(${debug_file} kept)
if(NOT ".debug_info" IN_LIST kept OR NOT ".debug_line" IN_LIST kept)
    message(FATAL_ERROR "${debug_file} holds no debug information")
endif()
file(SIZE ${LIBRARY} size)
message(STATUS "quenmar.dll: ${size} bytes, its debug information in quenmar.dll.debug")
