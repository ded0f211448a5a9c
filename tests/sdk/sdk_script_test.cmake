# cmake -DROOT=<source> -DWORK=<folder> -P sdk_script_test.cmake
# scripts/sdk.sh, run as a developer runs it, into a build folder of its
# own: the SDK folder it leaves holds the SDK's files, and its zip holds the
# same files under one top folder of the same name.
include(${CMAKE_CURRENT_LIST_DIR}/sdk_layout.cmake)
file(REMOVE_RECURSE ${WORK})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TAQUIL_SDK_BUILD_DIR=${WORK}/build TAQUIL_SDK_DIR=${WORK}/out
            ${ROOT}/scripts/sdk.sh
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "scripts/sdk.sh failed (${result}):\n${output}${errors}")
endif()
if(NOT output MATCHES "SDK: ([^\n]*)\nZip: ([^\n]*)\n")
    message(FATAL_ERROR "scripts/sdk.sh named no SDK and zip:\n${output}")
endif()
set(folder ${CMAKE_MATCH_1})
set(zip ${CMAKE_MATCH_2})
get_filename_component(top ${folder} NAME)
if(NOT zip STREQUAL "${folder}.zip" OR NOT top MATCHES "^Taquil-[0-9]+\\.[0-9]+\\.[0-9]+-win32$")
    message(FATAL_ERROR "SDK folder ${folder}, zip ${zip}")
endif()
taquil_check_sdk_layout(${folder})

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip}
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
string(REGEX MATCHALL "[^\n]*[^/\n]\n" entries "${listing}")
set(in_zip "")
foreach(entry IN LISTS entries)
    string(STRIP "${entry}" entry)
    string(REPLACE "${top}/" "" relative "${entry}")
    if(relative STREQUAL entry)
        message(FATAL_ERROR "${zip}: ${entry} lies outside ${top}/")
    endif()
    list(APPEND in_zip ${relative})
endforeach()
list(SORT in_zip)
if(NOT in_zip STREQUAL TAQUIL_SDK_FILES)
    message(FATAL_ERROR "${zip} holds ${in_zip}\nexpected ${TAQUIL_SDK_FILES}")
endif()
