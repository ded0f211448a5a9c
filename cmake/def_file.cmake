# The module-definition file the DLL is linked with. src/taquil.def lists the
# exports with their 32-bit stdcall decoration, which --kill-at strips from
# the exported names. x64 has one calling convention and no decoration, so
# the x64 build links a copy with the decoration taken off: the same names at
# the same ordinals, from the one list.
#
# Sets TAQUIL_DEF_FILE to the file to link with and hand to dlltool.
set(_taquil_source_def ${CMAKE_CURRENT_LIST_DIR}/../src/taquil.def)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    get_filename_component(TAQUIL_DEF_FILE ${_taquil_source_def} ABSOLUTE)
else()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_taquil_source_def})
    file(STRINGS ${_taquil_source_def} _taquil_def_lines)
    # The copy ships in the x64 SDK as lib/Taquil.def, which must stand on
    # its own: its comment names no file of this repository.
    set(_taquil_def_text "; The export table of the x64 Taquil.dll: the same names at the same\n")
    string(APPEND _taquil_def_text "; ordinals as the x86 DLL's, plain, as x64 has no stdcall decoration.\n")
    string(APPEND _taquil_def_text "; Ordinals are fixed: new functions are appended, none is ever renumbered.\n")
    foreach(_line IN LISTS _taquil_def_lines)
        if(_line MATCHES "^;")
            continue()
        endif()
        string(REGEX REPLACE "^( +TAQUIL_[A-Za-z]+)@[0-9]+( +@[0-9]+)" "\\1\\2" _line "${_line}")
        string(APPEND _taquil_def_text "${_line}\n")
    endforeach()
    set(TAQUIL_DEF_FILE ${CMAKE_BINARY_DIR}/taquil.def)
    file(CONFIGURE OUTPUT ${TAQUIL_DEF_FILE} CONTENT "${_taquil_def_text}" @ONLY)
endif()
