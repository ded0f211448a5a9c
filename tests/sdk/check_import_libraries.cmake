# cmake -DSDK=<folder> -DLLVM_READOBJ=<tool> -DLLVM_NM=<tool> -DARCH=x86|x64 -P check_import_libraries.cmake
# Both import libraries must import from Taquil.dll exactly the functions
# of the SDK's Taquil.def, as many as its header has ordinals, each under
# its symbol (x86: decorated stdcall, _TAQUIL_LogInfo@20; x64: the plain
# name), and the MSVC one must ask the DLL for the plain name.

if(ARCH STREQUAL x64)
    set(name_pattern "TAQUIL_[A-Za-z]+")
    set(c_prefix "")
    set(name_type "name")
else()
    set(name_pattern "TAQUIL_[A-Za-z]+@[0-9]+")
    set(c_prefix "_")
    set(name_type "undecorate")
endif()
file(STRINGS ${SDK}/lib/Taquil.def def_lines REGEX "^ +${name_pattern} +@[0-9]+")
set(exports "")
foreach(line IN LISTS def_lines)
    string(REGEX MATCH "${name_pattern}" decorated "${line}")
    list(APPEND exports ${decorated})
endforeach()
list(LENGTH exports count)
file(STRINGS ${SDK}/include/taquil.h ordinals REGEX "^#define TAQUIL_ORDINAL_[A-Z_]+ +[0-9]+")
list(LENGTH ordinals declared)
if(NOT count EQUAL declared OR count EQUAL 0)
    message(FATAL_ERROR "Taquil.def lists ${count} exports, taquil.h ${declared} ordinals: ${exports}")
endif()

function(run out)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed: ${result}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Taquil.lib: short import members, one for each export, as llvm-readobj
# prints them: File, Format, Type, Name type, then the two symbols.
run(readobj ${LLVM_READOBJ} ${SDK}/lib/Taquil.lib)
string(REGEX MATCHALL "File: [^\n]*\nFormat: COFF-import-file[^\n]*\nType: [^\n]*\nName type: [^\n]*\nSymbol: [^\n]*\nSymbol: [^\n]*"
       members "${readobj}")
set(imported "")
foreach(member IN LISTS members)
    string(REGEX MATCH "Symbol: __imp_${c_prefix}([^\n]*)" symbol "${member}")
    set(name ${CMAKE_MATCH_1})
    list(APPEND imported ${name})
    foreach(expected "File: Taquil.dll\n" "Type: code\n" "Name type: ${name_type}\n"
                     "Symbol: ${c_prefix}${name}")
        string(FIND "${member}" "${expected}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "Taquil.lib member of ${name} lacks '${expected}':\n${member}")
        endif()
    endforeach()
endforeach()
list(SORT imported)
list(SORT exports)
if(NOT imported STREQUAL exports)
    message(FATAL_ERROR "Taquil.lib imports ${imported}\nTaquil.def exports ${exports}")
endif()

# libTaquil.dll.a: each import symbol defined, the DLL named once.
run(nm ${LLVM_NM} --defined-only ${SDK}/lib/libTaquil.dll.a)
foreach(name IN LISTS exports)
    if(NOT nm MATCHES " I __imp_${c_prefix}${name}\n")
        message(FATAL_ERROR "libTaquil.dll.a defines no __imp_${c_prefix}${name}:\n${nm}")
    endif()
endforeach()
file(READ ${SDK}/lib/libTaquil.dll.a archive HEX)
string(HEX "Taquil.dll" dll_name)
string(FIND "${archive}" "${dll_name}00" at)
if(at EQUAL -1)
    message(FATAL_ERROR "libTaquil.dll.a does not name Taquil.dll")
endif()
