# The SDK for host developers: header, Taquil.dll, the module-definition
# file, import libraries for MinGW and MSVC linkers, and a CMake package.
# `cmake --install <build> --component sdk` lays it out; CPack zips it.

include(CMakePackageConfigHelpers)

# TAQUIL_DEF_FILE (cmake/def_file.cmake) is the .def of this build's
# architecture; the tools and the zip's name follow the same architecture.
if(TAQUIL_ARCH STREQUAL x64)
    set(TAQUIL_MINGW_PREFIX x86_64-w64-mingw32)
    set(TAQUIL_LLVM_MACHINE i386:x86-64)
    set(TAQUIL_SDK_SYSTEM win64)
else()
    set(TAQUIL_MINGW_PREFIX i686-w64-mingw32)
    set(TAQUIL_LLVM_MACHINE i386)
    set(TAQUIL_SDK_SYSTEM win32)
endif()
find_program(TAQUIL_MINGW_DLLTOOL ${TAQUIL_MINGW_PREFIX}-dlltool REQUIRED)
find_program(TAQUIL_LLVM_DLLTOOL llvm-dlltool REQUIRED)

set(TAQUIL_SDK_STAGING ${CMAKE_BINARY_DIR}/sdk-staging)

# Both import libraries are written from the .def with -k: the DLL exports
# plain names, while a stdcall caller asks for `_imp__TAQUIL_SetLogLevel@8`.
# (The one ld writes beside the DLL holds undecorated symbols and does not
# link a stdcall caller.)
add_custom_command(
    OUTPUT ${TAQUIL_SDK_STAGING}/libTaquil.dll.a
    COMMAND ${TAQUIL_MINGW_DLLTOOL} -k -d ${TAQUIL_DEF_FILE} -D Taquil.dll
            -l ${TAQUIL_SDK_STAGING}/libTaquil.dll.a
    DEPENDS ${TAQUIL_DEF_FILE}
    COMMENT "MinGW import library libTaquil.dll.a")
add_custom_command(
    OUTPUT ${TAQUIL_SDK_STAGING}/Taquil.lib
    COMMAND ${TAQUIL_LLVM_DLLTOOL} -m ${TAQUIL_LLVM_MACHINE} -k -d ${TAQUIL_DEF_FILE} -D Taquil.dll
            -l ${TAQUIL_SDK_STAGING}/Taquil.lib
    DEPENDS ${TAQUIL_DEF_FILE}
    COMMENT "MSVC import library Taquil.lib")
add_custom_target(taquil_import_libraries ALL
    DEPENDS ${TAQUIL_SDK_STAGING}/libTaquil.dll.a ${TAQUIL_SDK_STAGING}/Taquil.lib)

configure_package_config_file(cmake/TaquilConfig.cmake.in
    ${TAQUIL_SDK_STAGING}/TaquilConfig.cmake
    INSTALL_DESTINATION lib/cmake/Taquil)
# A project of the other pointer size is refused: it cannot load this DLL.
write_basic_package_version_file(${TAQUIL_SDK_STAGING}/TaquilConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)

install(FILES include/taquil.h include/taquil_version.h
        DESTINATION include COMPONENT sdk)
install(FILES $<TARGET_FILE:Taquil> DESTINATION bin COMPONENT sdk)
install(FILES ${TAQUIL_DEF_FILE} DESTINATION lib RENAME Taquil.def COMPONENT sdk)
install(FILES ${TAQUIL_SDK_STAGING}/libTaquil.dll.a ${TAQUIL_SDK_STAGING}/Taquil.lib
        DESTINATION lib COMPONENT sdk)
install(FILES ${TAQUIL_SDK_STAGING}/TaquilConfig.cmake
              ${TAQUIL_SDK_STAGING}/TaquilConfigVersion.cmake
        DESTINATION lib/cmake/Taquil COMPONENT sdk)
install(FILES docs/sdk.md DESTINATION doc COMPONENT sdk)

# The zip holds the sdk component alone, under one top folder named like
# the zip: Taquil-1.0.0-win32 (Taquil-1.0.0-win64 from the x64 build).
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Taquil)
set(CPACK_PACKAGE_VENDOR Taquil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Taquil-${PROJECT_VERSION}-${TAQUIL_SDK_SYSTEM})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Taquil;sdk;/")
include(CPack)
