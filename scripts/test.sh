#!/bin/sh
# Builds Taquil and its tests and runs the whole suite under Wine.
set -eu
cd "$(dirname "$0")/.."
# The suite also needs clang's sanitizer and libFuzzer runtimes, and the SDK
# tests lnav and Go.
scripts/install-deps.sh libclang-rt-14-dev lnav golang-go
build=${TAQUIL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DTAQUIL_BUILD_TESTS=ON >/dev/null
cmake --build "$build"
# One Wine prefix for the whole run, made before the tests start so that
# no test pays for its creation; wineserver stays up until the end.
export WINEPREFIX="${WINEPREFIX:-$HOME/.taquil-wine}"
WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wineboot -i >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true
status=0
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
