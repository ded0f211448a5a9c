#!/bin/sh
# Builds Taquil and its tests for 32-bit and for x64 hosts and runs the whole
# suite under Wine: the 32-bit build (build/) in the 32-bit prefix WINEPREFIX,
# the x64 build (build-x64/) under 64-bit Wine in the 64-bit prefix
# WINEPREFIX64 (build-wine/win32 and build-wine/win64 in this clone by
# default; see scripts/wine-env). The two runs go side by side; each one's
# output is printed when both have ended.
set -eu
cd "$(dirname "$0")/.."
# The suite also needs clang's sanitizer and libFuzzer runtimes, the SDK
# tests lnav, jq and Go, and the shipping tests rsyslog with its RELP modules.
scripts/install-deps.sh libclang-rt-14-dev lnav jq golang-go rsyslog rsyslog-relp
build=${TAQUIL_BUILD_DIR:-build}
build64=${TAQUIL_BUILD_DIR_X64:-build-x64}
cmake -S . -B "$build" -G Ninja -DTAQUIL_BUILD_TESTS=ON -DTAQUIL_BUILD_SDK=ON >/dev/null
cmake -S . -B "$build64" -G Ninja -DTAQUIL_BUILD_TESTS=ON -DTAQUIL_BUILD_SDK=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-x86_64-w64-mingw32.cmake" >/dev/null
cmake --build "$build"
cmake --build "$build64"

. scripts/wine-env
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs the tests of build folder $2 in a prefix of architecture $1. The
# prefix is made (on a fresh clone) or brought up to date before the tests
# start, so that no test pays for it; wineserver stays up until the end. The server that wineboot
# starts ends as soon as no Wine process is left (Debian starts it with
# -p0), and a program starting just then fails ("wine client error:0:
# recvmsg: Connection reset by peer"): it is waited for, and a persistent
# one started in its place. A server left running in the prefix (an earlier
# run that was stopped, a persistent one started by hand) would never end:
# it is stopped first, and the wait is bounded.
run_suite() (
    taquil_wine_env "$1" || return 1
    wineserver -k >/dev/null 2>&1 || true
    WINEDEBUG=-all "$TAQUIL_WINE" wineboot -i >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
    wineserver -p >/dev/null 2>&1 || true
    status=0
    ctest --test-dir "$2" -j"$(nproc)" --output-on-failure >"$logs/$1" 2>&1 || status=$?
    # The stack a record takes, which the stack-budget cases print also
    # when they pass.
    grep -h '^stack budget, ' "$2/Testing/Temporary/LastTest.log" >>"$logs/$1" 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
    return $status
)

status32=0
status64=0
run_suite win32 "$build" & pid32=$!
run_suite win64 "$build64" & pid64=$!
wait $pid32 || status32=$?
wait $pid64 || status64=$?
# A suite that failed is printed last, and the output of each failed test
# once more at the very end, so that the tail of a long log names the fault.
print_suite() {
    echo "== $1: $2 =="
    cat "$logs/$3"
}
failures() {
    awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 !~ / Passed /) }
         /^ +Start +[0-9]+:/ { show = 0 }
         /tests passed, / { show = 1 }
         show' "$logs/$1" | tail -n 60
}
[ $status32 -eq 0 ] && print_suite 32-bit "$build" win32
[ $status64 -eq 0 ] && print_suite x64 "$build64" win64
[ $status32 -ne 0 ] && print_suite 32-bit "$build" win32
[ $status64 -ne 0 ] && print_suite x64 "$build64" win64
[ $status32 -ne 0 ] && { echo "== 32-bit: failed tests =="; failures win32; }
[ $status64 -ne 0 ] && { echo "== x64: failed tests =="; failures win64; }
[ $status32 -eq 0 ] && [ $status64 -eq 0 ]
