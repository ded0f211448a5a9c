# The platform-free core: the files that need no Windows header. One list
# for the DLL's build and for the native build (tests/native), which runs
# them under the sanitizers and the fuzzers; the test pure.no_windows_header
# keeps windows.h out of every file named here.
set(TAQUIL_PURE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(TAQUIL_PURE_FILES
    src/api/name_cache.cpp
    src/api/name_cache.h
    src/channel/concise_filter.cpp
    src/channel/concise_filter.h
    src/channel/size_limit.cpp
    src/channel/size_limit.h
    src/channel/turnover.cpp
    src/channel/turnover.h
    src/config/ini_number.cpp
    src/config/ini_number.h
    src/files/file_names.cpp
    src/files/file_names.h
    src/files/folder_names.cpp
    src/files/folder_names.h
    src/files/path_root.cpp
    src/files/path_root.h
    src/line/calendar.cpp
    src/line/calendar.h
    src/line/code_page.cpp
    src/line/code_page.h
    src/line/crt_conversion.cpp
    src/line/crt_conversion.h
    src/line/json_text.cpp
    src/line/json_text.h
    src/line/line_format.cpp
    src/line/line_format.h
    src/line/local_time.h
    src/line/message_format.cpp
    src/line/message_format.h
    src/line/message_memory.cpp
    src/line/message_text.cpp
    src/line/message_text.h
    src/line/record_line.cpp
    src/line/record_line.h
    src/line/time_stamp.cpp
    src/line/time_stamp.h
)

# A static library `name` of the platform-free core, seen through src/.
function(taquil_add_pure_library name)
    list(TRANSFORM TAQUIL_PURE_FILES PREPEND ${TAQUIL_PURE_ROOT}/ OUTPUT_VARIABLE sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${TAQUIL_PURE_ROOT}/src)
endfunction()
