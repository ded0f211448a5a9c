# A CMake toolchain file for building a 64-bit (x64) Windows host on Linux
# with the mingw-w64 cross compilers (Debian: gcc-mingw-w64-x86-64), the
# architecture of this SDK's Taquil.dll:
#
#   cmake -S <host> -B build -DCMAKE_TOOLCHAIN_FILE=<SDK>/examples/toolchain-mingw.cmake -DCMAKE_PREFIX_PATH=<SDK>
#
# Copy it into the host's own tree if it should outlive the SDK.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# Debian's default compilers use the win32 thread model; a C++ host that
# uses std::thread or std::mutex needs the x86_64-w64-mingw32-g++-posix one.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries, headers and packages are searched for in the MinGW root only,
# never among the Linux ones. An SDK unpacked elsewhere is then reached by
# find_package(... CMAKE_FIND_ROOT_PATH_BOTH) or by Taquil_DIR.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
