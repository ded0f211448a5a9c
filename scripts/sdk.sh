#!/bin/sh
# Builds the Taquil SDK: a zip and the folder it unpacks to, side by side in
# $TAQUIL_SDK_DIR (default <build>/sdk), e.g. Taquil-1.0.0-win32.zip and
# Taquil-1.0.0-win32/. Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TAQUIL_BUILD_DIR:-build}
out=${TAQUIL_SDK_DIR:-$build/sdk}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target Taquil taquil_import_libraries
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
