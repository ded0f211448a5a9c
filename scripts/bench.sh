#!/bin/sh
# Builds the benchmark and runs it under Wine, for the 32-bit DLL and for the
# x64 one: for each, first one pass under strace that counts the system calls
# of each row between markers, then the timing rounds, which print the table.
# Figures only: nothing here passes or fails.
#
#   scripts/bench.sh [--rounds N] [--no-strace] [--arch x86|x64|both]
#
# TAQUIL_BENCH_BUILD_DIR picks the 32-bit build folder (build-bench by
# default); the x64 one is the same name with -x64 added.
set -eu
cd "$(dirname "$0")/.."

rounds=7
count=yes
arches="x86 x64"
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --no-strace) count=no; shift ;;
        --arch) case "$2" in both) arches="x86 x64" ;; x86|x64) arches="$2" ;; *) arches="" ;; esac; shift 2 ;;
        *) arches="" ; shift ;;
    esac
    [ -n "$arches" ] ||
        { echo "usage: scripts/bench.sh [--rounds N] [--no-strace] [--arch x86|x64|both]" >&2; exit 2; }
done

# spdlog and fmt for the comparison, strace for the count.
scripts/install-deps.sh libspdlog-dev libfmt-dev strace

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. scripts/wine-env

# One architecture: builds, counts and times, and prints its table.
bench_arch() (
    arch=$1
    # The benchmark needs the DLL and itself, not the test suites.
    build=${TAQUIL_BENCH_BUILD_DIR:-build-bench}
    # The strace pass's prefix: TAQUIL_BENCH_STRACE_PREFIX (x64: the same
    # name with -64 added), else one named by architecture beside the
    # suite's (see scripts/wine-env).
    strace_prefix=${TAQUIL_BENCH_STRACE_PREFIX:-$PWD/build-wine/strace-win32}
    wine_arch=win32
    toolchain=""
    if [ "$arch" = x64 ]; then
        build=$build-x64
        strace_prefix=${TAQUIL_BENCH_STRACE_PREFIX:+$TAQUIL_BENCH_STRACE_PREFIX-64}
        strace_prefix=${strace_prefix:-$PWD/build-wine/strace-win64}
        wine_arch=win64
        toolchain="-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchain-x86_64-w64-mingw32.cmake"
    fi
    # shellcheck disable=SC2086
    cmake -S . -B "$build" -G Ninja -DTAQUIL_BUILD_TESTS=OFF $toolchain >/dev/null
    cmake --build "$build" --target taquil_bench >/dev/null
    bench="$build/bin/bench/taquil_bench.exe"

    syscalls=""
    if [ "$count" = yes ]; then
        # A Wine prefix of its own: the wineserver that strace starts (and
        # traces) serves only this run, never the test suites of the main
        # prefix. Only the benchmark's own threads are counted: the thread
        # that writes the markers and the threads it and they create.
        (
            WINEPREFIX=$strace_prefix
            WINEPREFIX64=$strace_prefix
            taquil_wine_env $wine_arch
            export WINEDEBUG=-all
            "$TAQUIL_WINE" wineboot -i >/dev/null 2>&1 || true
            wineserver -w
            strace -f -qq -o "$work/trace-$arch" "$TAQUIL_WINE" "$bench" --mark >"$work/mark-$arch.out" 2>&1 </dev/null ||
                { cat "$work/mark-$arch.out"; exit 1; }
            wineserver -k 2>/dev/null || true
        )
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
        ' "$work/trace-$arch" >"$work/counts-$arch"
        syscalls="--syscalls Z:$work/counts-$arch"
    fi

    echo "== Taquil.dll $arch =="
    # The timing rounds run in the suite's prefix of the architecture.
    export WINEDEBUG=-all
    if [ "$arch" = x64 ]; then runner=scripts/wine64-run; else runner=scripts/wine-run; fi
    # shellcheck disable=SC2086
    $runner "$bench" --rounds "$rounds" $syscalls
)

for arch in $arches; do
    bench_arch "$arch"
done
