# The SDK for host developers: header, the stripped Taquil.dll with its
# symbols in a separate file, the module-definition file, import libraries
# for MinGW and MSVC linkers, a CMake package, a pkg-config file, the
# documents, the example consumer and the log-reading tools.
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
find_program(TAQUIL_MINGW_OBJCOPY ${TAQUIL_MINGW_PREFIX}-objcopy REQUIRED)
find_program(TAQUIL_LLVM_DLLTOOL llvm-dlltool REQUIRED)

set(TAQUIL_SDK_STAGING ${CMAKE_BINARY_DIR}/sdk-staging)

# The library's own code carries debug information, so that the SDK's
# symbol file covers it too; -g does not change the generated code.
target_compile_options(taquil_core PRIVATE -g)
target_compile_options(Taquil PRIVATE -g)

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

# The shipped DLL is stripped; its debug information goes into
# Taquil.dll.debug, which the DLL names (with its CRC) in .gnu_debuglink.
add_custom_command(
    OUTPUT ${TAQUIL_SDK_STAGING}/bin/Taquil.dll ${TAQUIL_SDK_STAGING}/bin/Taquil.dll.debug
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAQUIL_SDK_STAGING}/bin
    COMMAND ${TAQUIL_MINGW_OBJCOPY} --only-keep-debug $<TARGET_FILE:Taquil>
            ${TAQUIL_SDK_STAGING}/bin/Taquil.dll.debug
    COMMAND ${TAQUIL_MINGW_OBJCOPY} --strip-all
            --add-gnu-debuglink=${TAQUIL_SDK_STAGING}/bin/Taquil.dll.debug
            $<TARGET_FILE:Taquil> ${TAQUIL_SDK_STAGING}/bin/Taquil.dll
    DEPENDS Taquil
    COMMENT "Stripped Taquil.dll and Taquil.dll.debug")

# The drop's README: its own opening, then the repository README's
# sections for host developers.
add_custom_command(
    OUTPUT ${TAQUIL_SDK_STAGING}/README.md
    COMMAND ${CMAKE_COMMAND} -DHEAD=${CMAKE_CURRENT_SOURCE_DIR}/docs/sdk-readme.md
            -DREADME=${CMAKE_CURRENT_SOURCE_DIR}/README.md -DVERSION=${PROJECT_VERSION}
            -DARCH=${TAQUIL_ARCH}
            -DOUT=${TAQUIL_SDK_STAGING}/README.md
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/sdk_readme.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/sdk-readme.md ${CMAKE_CURRENT_SOURCE_DIR}/README.md
            ${CMAKE_CURRENT_SOURCE_DIR}/cmake/sdk_readme.cmake
    COMMENT "The SDK's README.md")

add_custom_target(taquil_sdk_files ALL
    DEPENDS ${TAQUIL_SDK_STAGING}/libTaquil.dll.a ${TAQUIL_SDK_STAGING}/Taquil.lib
            ${TAQUIL_SDK_STAGING}/bin/Taquil.dll ${TAQUIL_SDK_STAGING}/bin/Taquil.dll.debug
            ${TAQUIL_SDK_STAGING}/README.md)

configure_package_config_file(cmake/TaquilConfig.cmake.in
    ${TAQUIL_SDK_STAGING}/TaquilConfig.cmake
    INSTALL_DESTINATION lib/cmake/Taquil)
# A project of the other pointer size is refused: it cannot load this DLL.
write_basic_package_version_file(${TAQUIL_SDK_STAGING}/TaquilConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
configure_file(cmake/taquil.pc.in ${TAQUIL_SDK_STAGING}/taquil.pc @ONLY)

install(FILES LICENSE CHANGES.md ${TAQUIL_SDK_STAGING}/README.md
        DESTINATION . COMPONENT sdk)
install(FILES include/taquil.h include/taquil_version.h
        DESTINATION include COMPONENT sdk)
install(FILES ${TAQUIL_SDK_STAGING}/bin/Taquil.dll ${TAQUIL_SDK_STAGING}/bin/Taquil.dll.debug
        DESTINATION bin COMPONENT sdk)
install(FILES ${TAQUIL_DEF_FILE} DESTINATION lib RENAME Taquil.def COMPONENT sdk)
install(FILES ${TAQUIL_SDK_STAGING}/libTaquil.dll.a ${TAQUIL_SDK_STAGING}/Taquil.lib
        DESTINATION lib COMPONENT sdk)
install(FILES ${TAQUIL_SDK_STAGING}/TaquilConfig.cmake
              ${TAQUIL_SDK_STAGING}/TaquilConfigVersion.cmake
        DESTINATION lib/cmake/Taquil COMPONENT sdk)
install(FILES ${TAQUIL_SDK_STAGING}/taquil.pc DESTINATION lib/pkgconfig COMPONENT sdk)
install(FILES docs/sdk.md DESTINATION doc COMPONENT sdk)
install(FILES docs/shipping.md DESTINATION doc COMPONENT sdk)
install(FILES examples/CMakeLists.txt examples/example_host.c examples/msvc_host.c
        DESTINATION examples COMPONENT sdk)
# The files made for one architecture go into its SDK under one name, so
# that the documented commands are the same in both.
if(TAQUIL_ARCH STREQUAL x64)
    install(FILES examples/kernel32-x64.def DESTINATION examples RENAME kernel32.def COMPONENT sdk)
    install(FILES examples/toolchain-mingw-x64.cmake DESTINATION examples
            RENAME toolchain-mingw.cmake COMPONENT sdk)
else()
    install(FILES examples/kernel32.def examples/toolchain-mingw.cmake DESTINATION examples COMPONENT sdk)
endif()
install(FILES share/lnav/taquil.json share/lnav/taquil-json.json DESTINATION share/lnav COMPONENT sdk)
install(PROGRAMS share/taquil-files.sh DESTINATION share COMPONENT sdk)

# The zip holds the sdk component alone, under one top folder named like
# the zip: Taquil-1.0.0-win32 (Taquil-1.0.0-win64 from the x64 build).
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Taquil)
set(CPACK_PACKAGE_VENDOR Taquil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Taquil-${PROJECT_VERSION}-${TAQUIL_SDK_SYSTEM})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Taquil;sdk;/")
include(CPack)
