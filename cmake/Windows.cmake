# The Windows build (MinGW-w64): tinyxml2 built from Debian's source package,
# the Win32 backend of the OS layer and quenmar.dll with its 44 numbered
# exports. Included by the top-level CMakeLists.txt when WIN32 is set.

# <windows.h> comes in through the public header: keep its min/max macros out
# of the library's code.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)

# Every program and the DLL carry their C++ runtime, so that they run on a
# bare Windows (or Wine) without MinGW's runtime DLLs.
add_link_options(-static)

# The DLL and the test programs side by side: a host finds quenmar.dll in its
# own directory.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The demo host is a POSIX program (dlopen).
set(QUENMAR_BUILD_EXAMPLES OFF)

# Test programs are listed when the tests run (under Wine), not at build time,
# so that the DLL builds without Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# --- tinyxml2 ---
# Debian ships no MinGW build of tinyxml2: the Windows build compiles the
# distribution's own sources (`apt-get source tinyxml2`, see .ci/windows.sh).
set(QUENMAR_TINYXML2_SOURCE_DIR "" CACHE PATH
    "Unpacked Debian tinyxml2 source package (holds tinyxml2.cpp and tinyxml2.h)")
function(quenmar_add_tinyxml2)
    if(NOT EXISTS "${QUENMAR_TINYXML2_SOURCE_DIR}/tinyxml2.cpp")
        message(FATAL_ERROR
            "The Windows build needs tinyxml2's sources: set QUENMAR_TINYXML2_SOURCE_DIR to the "
            "unpacked Debian source package (bash .ci/windows.sh build fetches it).")
    endif()
    add_library(quenmar_tinyxml2 STATIC ${QUENMAR_TINYXML2_SOURCE_DIR}/tinyxml2.cpp)
    target_include_directories(quenmar_tinyxml2 SYSTEM PUBLIC ${QUENMAR_TINYXML2_SOURCE_DIR})
    add_library(tinyxml2::tinyxml2 ALIAS quenmar_tinyxml2)
endfunction()

# --- The Win32 backend and the DLL ---
# System libraries of the backend: COM, OLE Automation (BSTR, VARIANT) and the
# WMI interface ids.
set(QUENMAR_WIN32_SYSTEM_LIBS ole32 oleaut32 wbemuuid uuid)

function(quenmar_add_win32_library)
    file(GLOB QUENMAR_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/win32/*.cpp)
    add_library(quenmar_win32 OBJECT ${QUENMAR_WIN32_SOURCES})
    target_link_libraries(quenmar_win32 PUBLIC quenmar_core ${QUENMAR_WIN32_SYSTEM_LIBS})
    quenmar_warnings(quenmar_win32)

    # quenmar.dll and its import library quenmar.lib. The module-definition
    # file names the exports and their ordinals; the C++ runtime is linked in,
    # so the DLL imports nothing but system DLLs.
    add_library(quenmar SHARED
        $<TARGET_OBJECTS:quenmar_core> $<TARGET_OBJECTS:quenmar_win32>
        ${PROJECT_SOURCE_DIR}/include/quenmar.def)
    target_link_libraries(quenmar PRIVATE quenmar_win32 quenmar_core)
    target_include_directories(quenmar INTERFACE ${PROJECT_SOURCE_DIR}/include)
    target_link_options(quenmar PRIVATE -static -static-libgcc -static-libstdc++)
    set_target_properties(quenmar PROPERTIES
        PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib")

    # The DLL ships without its debug information: it goes into
    # quenmar.dll.debug beside it, which the DLL names (with a checksum) in
    # its .gnu_debuglink section, so that a debugger finds it. The stripped
    # DLL is the one that the test programs load and link against.
    # CMake finds the cross objcopy beside the compiler.
    if(NOT CMAKE_OBJCOPY)
        message(FATAL_ERROR "No objcopy for the MinGW-w64 compiler (binutils-mingw-w64-x86-64)")
    endif()
    add_custom_command(TARGET quenmar POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug quenmar.dll quenmar.dll.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=quenmar.dll.debug quenmar.dll
        WORKING_DIRECTORY $<TARGET_FILE_DIR:quenmar>
        BYPRODUCTS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quenmar.dll.debug
        VERBATIM)
endfunction()

# --- GoogleTest ---
# Built for MinGW from the distribution's sources (package googletest).
set(QUENMAR_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
function(quenmar_add_googletest)
    if(NOT EXISTS "${QUENMAR_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "GoogleTest sources not found in ${QUENMAR_GOOGLETEST_SOURCE_DIR} "
            "(Debian package googletest)")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${QUENMAR_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
        EXCLUDE_FROM_ALL SYSTEM)
endfunction()
