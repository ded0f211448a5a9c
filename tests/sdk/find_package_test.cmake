# cmake -DSDK=<folder> -DWORK=<folder> -DVERSION=<x.y.z> -DARCH=x86|x64 -P find_package_test.cmake
# The package from an SDK moved to another folder, as an unpacked zip is:
# found by CMAKE_PREFIX_PATH at a compatible version with a complete
# Taquil::Taquil, by projects of its pointer size; refused at another major
# version and by projects of the other pointer size.
file(REMOVE_RECURSE ${WORK})
file(COPY ${SDK}/ DESTINATION ${WORK}/moved/Taquil)
set(moved ${WORK}/moved/Taquil)

string(REGEX MATCH "^[0-9]+" major "${VERSION}")
math(EXPR next_major "${major} + 1")
if(ARCH STREQUAL x64)
    set(own 8)
    set(other 4)
else()
    set(own 4)
    set(other 8)
endif()

# Each case: name | arguments, separated by commas | what configure prints.
set(cases
    "exact version|-DWANTED_VERSION=${VERSION}|Taquil ${VERSION} found at ${moved}/lib/cmake/Taquil"
    "no version|-DWANTED_VERSION=|Taquil ${VERSION} found"
    "older minor of the same major|-DWANTED_VERSION=${major}.0|Taquil ${VERSION} found"
    "next major|-DWANTED_VERSION=${next_major}.0|Taquil not found"
    "project of its pointer size|-DWANTED_VERSION=${VERSION},-DCMAKE_SIZEOF_VOID_P=${own}|Taquil ${VERSION} found"
    "project of the other pointer size|-DWANTED_VERSION=${VERSION},-DCMAKE_SIZEOF_VOID_P=${other}|Taquil not found")

set(failures "")
set(n 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 arguments)
    list(GET fields 2 expected)
    string(REPLACE "," ";" arguments "${arguments}")
    math(EXPR n "${n} + 1")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/find_package -B ${WORK}/case${n}
                -DCMAKE_PREFIX_PATH=${moved} ${arguments}
        OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
    string(FIND "${output}" "-- ${expected}" at)
    if(NOT result EQUAL 0 OR at EQUAL -1)
        string(APPEND failures "${name}: expected '${expected}', got (${result}):\n${output}${errors}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
