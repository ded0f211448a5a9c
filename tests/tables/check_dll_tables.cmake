# cmake -DDLL=<Taquil.dll> -DDEF=<taquil.def> -DHEADER=<taquil.h> -DARCH=x86|x64
#       -DLLVM_READOBJ=<tool> -P check_dll_tables.cmake
# The DLL is built for ARCH. Its export table is the module-definition
# file's: the same names, undecorated, at the same ordinals, and nothing
# else; and the .def's ordinals are the header's TAQUIL_ORDINAL_ numbers,
# 1 up without a gap. Its imports are KERNEL32.dll and msvcrt.dll alone, so that it loads
# on any Windows. Nothing of a load may stay behind after its unload: the
# DLL imports no TlsAlloc or FlsAlloc (an index taken at every load would
# run out), and its symbol table holds none of the C++ exception machinery
# nor the emulated TLS and threads library under it, which take a TLS index
# at the load and never give it back.

function(run out)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed: ${result}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

run(headers ${LLVM_READOBJ} --file-headers ${DLL})
if(ARCH STREQUAL x64)
    set(machine IMAGE_FILE_MACHINE_AMD64)
else()
    set(machine IMAGE_FILE_MACHINE_I386)
endif()
if(NOT headers MATCHES "Machine: ${machine} ")
    string(REGEX MATCH "Machine: [^\n]*" found "${headers}")
    message(FATAL_ERROR "Taquil.dll for ${ARCH}: ${found}, expected ${machine}")
endif()

# "Name@Ordinal" for every export the .def lists, stdcall decoration removed.
file(STRINGS ${DEF} def_lines REGEX "^ +TAQUIL_[A-Za-z]+(@[0-9]+)? +@[0-9]+")
set(expected "")
foreach(line IN LISTS def_lines)
    string(REGEX MATCH "^ +(TAQUIL_[A-Za-z]+)(@[0-9]+)? +@([0-9]+)" _ "${line}")
    list(APPEND expected "${CMAKE_MATCH_1}@${CMAKE_MATCH_3}")
endforeach()
list(LENGTH expected count)

# "Name@Ordinal" from the header's ordinals: TAQUIL_ORDINAL_SET_LOG_LEVEL 3
# names TAQUIL_SetLogLevel.
file(STRINGS ${HEADER} header_lines REGEX "^#define TAQUIL_ORDINAL_[A-Z_]+ +[0-9]+")
set(declared "")
set(numbers "")
foreach(line IN LISTS header_lines)
    string(REGEX MATCH "^#define TAQUIL_ORDINAL_([A-Z_]+) +([0-9]+)" _ "${line}")
    set(ordinal ${CMAKE_MATCH_2})
    string(TOLOWER "${CMAKE_MATCH_1}" words)
    string(REPLACE "_" ";" words "${words}")
    set(name "TAQUIL_")
    foreach(word IN LISTS words)
        string(SUBSTRING "${word}" 0 1 first)
        string(SUBSTRING "${word}" 1 -1 rest)
        string(TOUPPER "${first}" first)
        string(APPEND name "${first}${rest}")
    endforeach()
    list(APPEND declared "${name}@${ordinal}")
    list(APPEND numbers ${ordinal})
endforeach()
list(LENGTH declared declared_count)
if(declared_count EQUAL 0)
    message(FATAL_ERROR "${HEADER} names no ordinals")
endif()
set(in_order "")
foreach(ordinal RANGE 1 ${declared_count})
    list(APPEND in_order ${ordinal})
endforeach()
list(SORT numbers COMPARE NATURAL)
if(NOT numbers STREQUAL in_order)
    message(FATAL_ERROR "${HEADER}'s ordinals are ${numbers}, not 1 to ${declared_count}")
endif()
set(sorted_expected ${expected})
list(SORT declared)
list(SORT sorted_expected)
if(NOT declared STREQUAL sorted_expected)
    message(FATAL_ERROR "${HEADER} declares\n  ${declared}\nbut ${DEF} lists\n  ${sorted_expected}")
endif()

run(exports ${LLVM_READOBJ} --coff-exports ${DLL})
string(REGEX MATCHALL "Ordinal: [0-9]+\n *Name: [^\n]*" entries "${exports}")
set(actual "")
foreach(entry IN LISTS entries)
    string(REGEX MATCH "Ordinal: ([0-9]+)\n *Name: ([^\n]*)" _ "${entry}")
    list(APPEND actual "${CMAKE_MATCH_2}@${CMAKE_MATCH_1}")
endforeach()
string(REGEX MATCHALL "Ordinal: [0-9]+" ordinals "${exports}")
list(LENGTH ordinals ordinal_count)
list(LENGTH actual named_count)
if(NOT ordinal_count EQUAL named_count)
    message(FATAL_ERROR "Taquil.dll exports ${ordinal_count} entries, ${named_count} of them by name:\n${exports}")
endif()
list(SORT expected)
list(SORT actual)
if(NOT expected STREQUAL actual)
    message(FATAL_ERROR "Taquil.dll exports\n  ${actual}\nbut ${DEF} lists\n  ${expected}")
endif()

run(imports ${LLVM_READOBJ} --coff-imports ${DLL})
string(REGEX MATCHALL "Import {\n *Name: [^\n]*" blocks "${imports}")
set(modules "")
foreach(block IN LISTS blocks)
    string(REGEX MATCH "Name: ([^\n]*)" _ "${block}")
    string(TOLOWER "${CMAKE_MATCH_1}" module)
    list(APPEND modules ${module})
endforeach()
list(SORT modules)
if(NOT modules STREQUAL "kernel32.dll;msvcrt.dll")
    message(FATAL_ERROR "Taquil.dll imports from ${modules}; only KERNEL32.dll and msvcrt.dll are allowed")
endif()

string(REGEX MATCHALL "Symbol: (Tls|Fls)Alloc " tls_imports "${imports}")
list(TRANSFORM tls_imports REPLACE "Symbol: (.*) " "\\1")
if(tls_imports)
    message(FATAL_ERROR "Taquil.dll imports ${tls_imports}: every load would take an index")
endif()

# The symbol table, as the linker left it; names with x86's leading
# underscore or without. The throwing operator new (_Znwj, _Znwy) and
# new[] would throw through the exception machinery.
run(symbols ${LLVM_READOBJ} --symbols ${DLL})
string(REGEX MATCHALL "\n *Name: [^\n]*" symbol_names "${symbols}")
list(LENGTH symbol_names symbol_count)
if(symbol_count LESS 100)
    message(FATAL_ERROR "Taquil.dll has ${symbol_count} symbols: no symbol table to check")
endif()
set(forbidden "")
foreach(entry IN LISTS symbol_names)
    string(REGEX REPLACE "^\n *Name: _?" "" name "${entry}")
    if(name MATCHES "^_?(_cxa_throw|_cxa_begin_catch|_gxx_personality|_emutls_get_address|_Unwind_RaiseException)"
       OR name MATCHES "^_?(pthread_key_create|pthread_self)$"
       OR name MATCHES "^_?_Zn[wa][jmy]$")
        list(APPEND forbidden ${name})
    endif()
endforeach()
if(forbidden)
    list(REMOVE_DUPLICATES forbidden)
    message(FATAL_ERROR "Taquil.dll links exception or thread-local machinery: ${forbidden}")
endif()
message(STATUS "Taquil.dll (${machine}): ${count} exports as in ${DEF} and the header; imports ${modules}; "
               "no TLS index taken, no exception machinery among ${symbol_count} symbols")
