#!/bin/sh
# Builds the Taquil SDK: a zip and the folder it unpacks to, side by side in
# $TAQUIL_SDK_DIR (default out/), e.g. out/Taquil-1.0.0-win32.zip and
# out/Taquil-1.0.0-win32/. Installs what is missing first. The build folder,
# $TAQUIL_SDK_BUILD_DIR (default build-package/), is the SDK's own: it is
# configured without the tests.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TAQUIL_SDK_BUILD_DIR:-build-package}
out=${TAQUIL_SDK_DIR:-out}
cmake -S . -B "$build" -G Ninja -DTAQUIL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target taquil_sdk_files
mkdir -p "$out"
out=$(cd "$out" && pwd)
# CPack installs the sdk component into a staging folder and zips it; the
# folder is then unpacked from the zip, so the two always hold the same.
zip=$(cpack --config "$build/CPackConfig.cmake" -B "$out" |
      sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
rm -rf "$out/_CPack_Packages" "${zip%.zip}"
(cd "$out" && cmake -E tar xf "$zip")
echo "SDK: ${zip%.zip}"
echo "Zip: $zip"
