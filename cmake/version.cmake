# Reads the version from include/taquil_version.h, its one home.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../include/taquil_version.h" _taquil_version_lines
     REGEX "^#define TAQUIL_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(_line IN LISTS _taquil_version_lines)
    if(_line MATCHES "^#define TAQUIL_VERSION_(MAJOR|MINOR|PATCH) +([0-9]+)")
        set(_taquil_version_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endif()
endforeach()
set(TAQUIL_VERSION "${_taquil_version_MAJOR}.${_taquil_version_MINOR}.${_taquil_version_PATCH}")
