#!/bin/sh
# Builds the Taquil SDKs, one for 32-bit (x86) and one for 64-bit (x64)
# hosts: each a zip and the folder it unpacks to, side by side in
# $TAQUIL_SDK_DIR (default out/), e.g. out/Taquil-1.0.0-win32.zip and
# out/Taquil-1.0.0-win32/, out/Taquil-1.0.0-win64.zip and
# out/Taquil-1.0.0-win64/. Installs what is missing first. The build
# folders, $TAQUIL_SDK_BUILD_DIR (default build-package/) and the same with
# -x64, are the SDK's own: they are configured without the tests.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TAQUIL_SDK_BUILD_DIR:-build-package}
out=${TAQUIL_SDK_DIR:-out}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# make_sdk BUILD-FOLDER TOOLCHAIN-FILE
make_sdk() {
    cmake -S . -B "$1" -G Ninja -DTAQUIL_BUILD_TESTS=OFF -DTAQUIL_BUILD_SDK=ON -DCMAKE_TOOLCHAIN_FILE="$PWD/$2" >/dev/null
    cmake --build "$1" --target taquil_sdk_files
    # CPack installs the sdk component into a staging folder and zips it;
    # the folder is then unpacked from the zip, so the two always hold the
    # same.
    zip=$(cpack --config "$1/CPackConfig.cmake" -B "$out" |
          sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
    rm -rf "$out/_CPack_Packages" "${zip%.zip}"
    (cd "$out" && cmake -E tar xf "$zip")
    echo "SDK: ${zip%.zip}"
    echo "Zip: $zip"
}
make_sdk "$build" cmake/toolchain-i686-w64-mingw32.cmake
make_sdk "$build-x64" cmake/toolchain-x86_64-w64-mingw32.cmake
