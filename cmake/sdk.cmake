# The SDK for host developers: header, Taquil.dll, the module-definition
# file, import libraries for MinGW and MSVC linkers, and a CMake package.
# `cmake --install <build> --component sdk` lays it out; CPack zips it.

include(CMakePackageConfigHelpers)

find_program(TAQUIL_MINGW_DLLTOOL i686-w64-mingw32-dlltool REQUIRED)
find_program(TAQUIL_LLVM_DLLTOOL llvm-dlltool REQUIRED)

set(TAQUIL_DEF_FILE ${CMAKE_CURRENT_SOURCE_DIR}/src/taquil.def)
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
    COMMAND ${TAQUIL_LLVM_DLLTOOL} -m i386 -k -d ${TAQUIL_DEF_FILE} -D Taquil.dll
            -l ${TAQUIL_SDK_STAGING}/Taquil.lib
    DEPENDS ${TAQUIL_DEF_FILE}
    COMMENT "MSVC import library Taquil.lib")
add_custom_target(taquil_import_libraries ALL
    DEPENDS ${TAQUIL_SDK_STAGING}/libTaquil.dll.a ${TAQUIL_SDK_STAGING}/Taquil.lib)

configure_package_config_file(cmake/TaquilConfig.cmake.in
    ${TAQUIL_SDK_STAGING}/TaquilConfig.cmake
    INSTALL_DESTINATION lib/cmake/Taquil)
# A 64-bit project is refused: it cannot load a 32-bit DLL.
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
# the zip: Taquil-1.0.0-win32.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Taquil)
set(CPACK_PACKAGE_VENDOR Taquil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Taquil-${PROJECT_VERSION}-win32)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Taquil;sdk;/")
include(CPack)
