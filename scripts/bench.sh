#!/bin/sh
# Builds the benchmark and runs it under Wine: first one pass under strace
# that counts the system calls of each row between markers, then the timing
# rounds, which print the table. Figures only: nothing here passes or fails.
#
#   scripts/bench.sh [--rounds N] [--no-strace]
#
# TAQUIL_BENCH_BUILD_DIR picks the build folder (build-bench by default).
set -eu
cd "$(dirname "$0")/.."

rounds=7
count=yes
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --no-strace) count=no; shift ;;
        *) echo "usage: scripts/bench.sh [--rounds N] [--no-strace]" >&2; exit 2 ;;
    esac
done

# spdlog and fmt for the comparison, strace for the count.
scripts/install-deps.sh libspdlog-dev libfmt-dev strace

# The benchmark needs the DLL and itself, not the test suites.
build=${TAQUIL_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DTAQUIL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target taquil_bench >/dev/null
bench="$build/bin/bench/taquil_bench.exe"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

syscalls=""
if [ "$count" = yes ]; then
    # A Wine prefix of its own: the wineserver that strace starts (and
    # traces) serves only this run, never the test suites of the main prefix.
    # Only the benchmark's own threads are counted: the thread that writes
    # the markers and the threads it and they create.
    prefix=${TAQUIL_BENCH_STRACE_PREFIX:-$HOME/.taquil-bench-wine}
    WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$prefix" wineserver -w
    WINEPREFIX="$prefix" strace -f -qq -o "$work/trace" wine "$bench" --mark >"$work/mark.out" 2>&1 </dev/null ||
        { cat "$work/mark.out"; exit 1; }
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    awk '
        function clone_result(line) {
            if (match(line, /= [0-9]+$/)) ours[substr(line, RSTART + 2)] = 1
        }
        {
            tid = $1
            if (match($0, /taquil-bench-mark-(begin|end)-[0-9]+/)) {
                ours[tid] = 1
                split(substr($0, RSTART, RLENGTH), part, "-")
                edge = part[4]; index_ = part[5]
                if (edge == "begin" && current != index_) {
                    current = index_; total = 0; delete calls
                } else if (edge == "end" && current == index_) {
                    line = current " " total
                    for (name in calls) line = line " " name "=" calls[name]
                    print line
                    current = ""
                }
                next
            }
            if (!(tid in ours)) next
            if ($2 ~ /^(clone|clone3)\(/ || $0 ~ /<\.\.\. clone3? resumed>/) clone_result($0)
            if (current == "" || $0 ~ /resumed>/ || $2 ~ /^(\+\+\+|---)$/) next
            name = $2
            sub(/\(.*/, "", name)
            calls[name]++
            total++
        }
        BEGIN { current = "" }
    ' "$work/trace" >"$work/counts"
    syscalls="--syscalls Z:$work/counts"
fi

export WINEPREFIX="${WINEPREFIX:-$HOME/.taquil-wine}"
# shellcheck disable=SC2086
scripts/wine-run "$bench" --rounds "$rounds" $syscalls
