#!/bin/sh
# example_test.sh SDK WORKDIR EXPECTED
# Configures and builds examples/ against the installed SDK with the MinGW
# toolchain, runs the example host under Wine and checks the log it wrote.
set -eu
tests=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$tests/../.." && pwd)
sdk=$1
work=$2
expected=$3
rm -rf "$work"
cmake -S "$root/examples" -B "$work" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
      -DTaquil_DIR="$sdk/lib/cmake/Taquil" >/dev/null
cmake --build "$work"
cd "$work"
status=0
"$root/scripts/wine-run" ./example_host.exe logs/example || status=$?
[ "$status" -eq 0 ] || echo "example_host.exe exited with $status"
"$tests/check_log.sh" logs/example.log "$expected" || status=1
exit $status
