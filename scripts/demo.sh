#!/bin/sh
# Builds Taquil.dll and runs the demo host under Wine, in the 32-bit prefix
# (see scripts/wine-run).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TAQUIL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DTAQUIL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Taquil taquil_demo
exec scripts/wine-run "$build/bin/demo/taquil_demo.exe" "$@"
