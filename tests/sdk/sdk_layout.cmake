# The files of the SDK, relative to its folder: nothing missing, nothing more.
set(TAQUIL_SDK_FILES
    CHANGES.md
    LICENSE
    README.md
    bin/Taquil.dll
    bin/Taquil.dll.debug
    doc/sdk.md
    doc/shipping.md
    examples/CMakeLists.txt
    examples/example_host.c
    examples/kernel32.def
    examples/msvc_host.c
    examples/toolchain-mingw.cmake
    include/taquil.h
    include/taquil_version.h
    lib/Taquil.def
    lib/Taquil.lib
    lib/cmake/Taquil/TaquilConfig.cmake
    lib/cmake/Taquil/TaquilConfigVersion.cmake
    lib/libTaquil.dll.a
    lib/pkgconfig/taquil.pc
    share/lnav/taquil-json.json
    share/lnav/taquil.json
    share/taquil-files.sh)

# Fails unless `folder` holds exactly TAQUIL_SDK_FILES.
function(taquil_check_sdk_layout folder)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
    list(SORT found)
    if(NOT found STREQUAL TAQUIL_SDK_FILES)
        string(REPLACE ";" "\n  " found "${found}")
        string(REPLACE ";" "\n  " wanted "${TAQUIL_SDK_FILES}")
        message(FATAL_ERROR "${folder} holds\n  ${found}\nexpected\n  ${wanted}")
    endif()
endfunction()
