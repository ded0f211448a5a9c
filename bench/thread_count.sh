#!/bin/sh
# System calls a record, as Linux sees them under Wine, with many threads on
# one channel: runs taquil_thread_bench --mark under strace -f and counts
# every call of the Wine process tree between each count's two markers
# (the threads' writes, futex waits and wakes, yields), divided by its
# records. The wineserver is started first, untraced: its calls are not the
# host's.
#
#   bench/thread_count.sh BUILD_FOLDER [--records N] [COUNT...]
#
# BUILD_FOLDER is build (x86) or build-x64; run from the clone's top folder.
set -eu
cd "$(dirname "$0")/.."
build=$1
shift
. scripts/wine-env
case $build in
*x64*) taquil_wine_env win64 ;;
*) taquil_wine_env win32 ;;
esac
export WINEDEBUG=-all
command -v strace >/dev/null || scripts/install-deps.sh strace
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wineserver -p5 >/dev/null 2>&1 || true
records=10000
if [ "${1:-}" = --records ]; then
    records=$2
    shift 2
fi
strace -f -qq -o "$work/trace" "$TAQUIL_WINE" "$build/bin/bench/taquil_thread_bench.exe" --mark --records "$records" \
    "$@" >"$work/out" 2>&1 </dev/null || { cat "$work/out"; exit 1; }
echo "| threads | system calls a record | writes | futex | sched_yield | other |"
echo "|---:|---:|---:|---:|---:|---:|"
awk -v records="$records" '
    /taquil-threads-mark-begin-[0-9]+/ {
        match($0, /begin-[0-9]+/); count = substr($0, RSTART + 6, RLENGTH - 6)
        counting = 1; total = 0; writes = 0; futex = 0; yields = 0; next
    }
    /taquil-threads-mark-end-[0-9]+/ {
        if (counting) printf "| %d | %.2f | %.2f | %.2f | %.2f | %.2f |\n", count, total / records,
            writes / records, futex / records, yields / records, (total - writes - futex - yields) / records
        counting = 0; next
    }
    counting && $0 !~ /resumed>/ && $2 !~ /^(\+\+\+|---)$/ {
        name = $2; sub(/\(.*/, "", name)
        total++
        if (name == "write" || name == "pwrite64" || name == "writev") writes++
        else if (name == "futex") futex++
        else if (name == "sched_yield") yields++
    }
' "$work/trace"
