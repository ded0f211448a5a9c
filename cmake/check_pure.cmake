# Fails when a file of the platform-free core, or a test of it in
# tests/pure (which the native build compiles too), includes windows.h.
#   cmake -DROOT=<source dir> -P check_pure.cmake
include(${CMAKE_CURRENT_LIST_DIR}/pure.cmake)
file(GLOB pure_tests RELATIVE ${ROOT} ${ROOT}/tests/pure/*.cpp)
set(offenders "")
foreach(file IN LISTS TAQUIL_PURE_FILES pure_tests)
    if(NOT EXISTS ${ROOT}/${file})
        message(FATAL_ERROR "${file} is listed in cmake/pure.cmake but does not exist")
    endif()
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\.[Hh][>\"]")
    if(includes)
        list(APPEND offenders ${file})
    endif()
endforeach()
if(offenders)
    message(FATAL_ERROR "windows.h in the platform-free core: ${offenders}")
endif()
message(STATUS "No file of the platform-free core or of tests/pure includes windows.h")
