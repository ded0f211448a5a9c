# cmake -DROOT=<source> -DWORK=<folder> -P sdk_script_test.cmake
# scripts/sdk.sh, run as a developer runs it, into build folders of its
# own: it makes the x86 and the x64 SDK; each SDK folder it leaves holds the
# SDK's files, and its zip holds the same files under one top folder of the
# same name.
include(${CMAKE_CURRENT_LIST_DIR}/sdk_layout.cmake)
file(REMOVE_RECURSE ${WORK})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TAQUIL_SDK_BUILD_DIR=${WORK}/build TAQUIL_SDK_DIR=${WORK}/out
            ${ROOT}/scripts/sdk.sh
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "scripts/sdk.sh failed (${result}):\n${output}${errors}")
endif()
# One SDK for each architecture, each a folder and the zip it came from.
string(REGEX MATCHALL "SDK: [^\n]*\nZip: [^\n]*\n" made "${output}")
set(systems "")
foreach(pair IN LISTS made)
    string(REGEX MATCH "SDK: ([^\n]*)\nZip: ([^\n]*)\n" _ "${pair}")
    set(folder ${CMAKE_MATCH_1})
    set(zip ${CMAKE_MATCH_2})
    get_filename_component(top ${folder} NAME)
    if(NOT zip STREQUAL "${folder}.zip" OR NOT top MATCHES "^Taquil-[0-9]+\\.[0-9]+\\.[0-9]+-(win32|win64)$")
        message(FATAL_ERROR "SDK folder ${folder}, zip ${zip}")
    endif()
    set(system ${CMAKE_MATCH_1})
    list(APPEND systems ${system})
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

    # The DLL is of the zip's architecture: the version resource's
    # description (UTF-16LE text) says which.
    if(system STREQUAL win64)
        set(wanted "Taquil logging library (x64)")
    else()
        set(wanted "Taquil logging library (x86)")
    endif()
    string(HEX "${wanted}" wanted_hex)
    string(REGEX REPLACE "(..)" "\\100" wanted_utf16 "${wanted_hex}")
    file(READ ${folder}/bin/Taquil.dll dll HEX)
    string(FIND "${dll}" "${wanted_utf16}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${folder}/bin/Taquil.dll does not describe itself as '${wanted}'")
    endif()
endforeach()
if(NOT systems STREQUAL "win32;win64")
    message(FATAL_ERROR "scripts/sdk.sh made the SDKs ${systems}, expected win32 and win64:\n${output}")
endif()
