#!/bin/sh
# Builds the benchmark and runs it under Wine, for the 32-bit DLL and for the
# x64 one: for each, first one pass under strace that counts the system calls
# of each row between markers, then the timing rounds, which print the tables.
# Figures only: nothing here passes or fails.
#
#   scripts/bench.sh [--rounds N] [--no-strace] [--arch x86|x64|both] [--update-docs]
#
# Each architecture's output is also kept in its build folder, as
# bench-output.txt. --update-docs (both architectures, with the count)
# writes this run into docs/benchmark.md's figures and README's speed tables.
# TAQUIL_BENCH_BUILD_DIR picks the 32-bit build folder (build-bench by
# default); the x64 one is the same name with -x64 added.
set -eu
cd "$(dirname "$0")/.."

usage="usage: scripts/bench.sh [--rounds N] [--no-strace] [--arch x86|x64|both] [--update-docs]"
rounds=7
count=yes
arches="x86 x64"
update_docs=no
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --no-strace) count=no; shift ;;
        --arch) case "$2" in both) arches="x86 x64" ;; x86|x64) arches="$2" ;; *) arches="" ;; esac; shift 2 ;;
        --update-docs) update_docs=yes; shift ;;
        *) arches="" ; shift ;;
    esac
    [ -n "$arches" ] || { echo "$usage" >&2; exit 2; }
done
if [ "$update_docs" = yes ] && { [ "$arches" != "x86 x64" ] || [ "$count" = no ]; }; then
    echo "--update-docs takes both architectures and the system-call count" >&2
    exit 2
fi
build_base=${TAQUIL_BENCH_BUILD_DIR:-build-bench}

# strace for the count. spdlog's rows are built only where its headers are
# installed already (see bench/CMakeLists.txt); nothing here installs them.
scripts/install-deps.sh strace

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. scripts/wine-env

# One architecture: builds, counts and times, and prints its table.
bench_arch() (
    arch=$1
    # The benchmark needs the DLL and itself, not the test suites.
    build=$build_base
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
                        current = index_; total = 0; scans = 0; delete calls
                    } else if (edge == "end" && current == index_) {
                        line = current " " total " " scans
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
                # A directory read to its end: Wine reads a whole folder for
                # each wildcard search and each name it does not find.
                if (name == "getdents64" && $0 ~ /= 0$/) scans++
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
    $runner "$bench" --rounds "$rounds" $syscalls >"$build/bench-output.txt"
    cat "$build/bench-output.txt"
)

output_of() {
    if [ "$1" = x64 ]; then echo "$build_base-x64/bench-output.txt"; else echo "$build_base/bench-output.txt"; fi
}

# table FILE TITLE: the Markdown table after the line that starts with TITLE.
table() {
    awk -v title="$2" 'index($0, title) == 1 { on = 1; next } on && /^\|/ { print; seen = 1; next } seen { exit }' "$1"
}

# The goals of both architectures side by side: goal, wanted, x86, x64.
merge_goals() {
    table "$(output_of x86)" "Goals," >"$work/goals-x86"
    table "$(output_of x64)" "Goals," >"$work/goals-x64"
    paste -d '\t' "$work/goals-x86" "$work/goals-x64" | awk -F '\t' '
        function trim(s) { gsub(/^ +| +$/, "", s); return s }
        {
            split($1, a, "|"); split($2, b, "|")
            if (NR == 1) { printf "| %-64s | %-10s | %-14s | %-14s |\n", "goal", "wanted", "x86", "x64"; next }
            if (NR == 2) { printf "|%s|%s|%s|%s|\n", dashes(66), dashes(12), dashes(16), dashes(16); next }
            # A figure for reference has no goal: "ref" in place of one. A
            # goal of its own for each architecture shows both.
            wanted = trim(a[4]); if (wanted == "") wanted = "ref"
            if (trim(b[4]) != trim(a[4])) wanted = wanted " / " trim(b[4])
            printf "| %-64s | %-10s | %-14s | %-14s |\n", trim(a[2]), wanted, result(a), result(b)
        }
        function result(row,   r) { r = trim(row[5]); return r == "ref" ? trim(row[3]) : trim(row[3]) " " r }
        function dashes(n,   s) { s = ""; while (n-- > 0) s = s "-"; return s }'
}

# The summary rows of both architectures side by side.
merge_summary() {
    table "$(output_of x86)" "Summary:" >"$work/summary-x86"
    table "$(output_of x64)" "Summary:" >"$work/summary-x64"
    paste -d '\t' "$work/summary-x86" "$work/summary-x64" | awk -F '\t' '
        function trim(s) { gsub(/^ +| +$/, "", s); return s }
        function dashes(n,   s) { s = ""; while (n-- > 0) s = s "-"; return s }
        {
            split($1, a, "|"); split($2, b, "|")
            if (NR == 1) {
                printf "| %-44s | %13s | %15s | %12s | %13s | %15s | %12s |\n", "configuration",
                    "x86 ns/record", "x86 x WriteFile", "x86 syscalls", "x64 ns/record", "x64 x WriteFile", "x64 syscalls"
                next
            }
            if (NR == 2) {
                printf "|%s|%s|%s|%s|%s|%s|%s|\n", dashes(46), dashes(15), dashes(17), dashes(14), dashes(15),
                    dashes(17), dashes(14)
                next
            }
            printf "| %-44s | %13s | %15s | %12s | %13s | %15s | %12s |\n", trim(a[2]), trim(a[3]), trim(a[4]),
                trim(a[6]), trim(b[3]), trim(b[4]), trim(b[6])
        }'
}

# replace_block FILE NAME CONTENT: puts CONTENT's lines between the lines
# "<!-- NAME: begin -->" and "<!-- NAME: end -->" of FILE.
replace_block() {
    grep -qx "<!-- $2: begin -->" "$1" && grep -qx "<!-- $2: end -->" "$1" ||
        { echo "$1 has no block $2" >&2; exit 1; }
    awk -v begin="<!-- $2: begin -->" -v end="<!-- $2: end -->" -v content="$3" '
        $0 == begin { print; while ((getline line < content) > 0) print line; skip = 1; next }
        $0 == end { skip = 0 }
        !skip { print }' "$1" >"$1.new"
    mv "$1.new" "$1"
}

update_docs() {
    commit=$(git rev-parse --short HEAD)
    git diff --quiet HEAD -- src include bench || commit="$commit with changes"
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    {
        echo "One run of \`scripts/bench.sh --update-docs\` ($rounds rounds), $(date -u +%Y-%m-%d), at commit"
        echo "$commit: $cpu, $(nproc) cores (shared with other work while it ran),"
        echo "$(. /etc/os-release && echo "$PRETTY_NAME"), $(wine --version), $(i686-w64-mingw32-g++-posix -dumpversion | sed 's/-.*//; s/^/GCC /') mingw-w64 (posix threads), Release build."
        for arch in x86 x64; do
            echo
            echo "### $arch"
            echo
            echo '```'
            cat "$(output_of $arch)"
            echo '```'
        done
    } >"$work/figures"
    replace_block docs/benchmark.md figures "$work/figures"
    {
        echo "Goals (x86 and x64 from the same command, $(date -u +%Y-%m-%d)):"
        echo
        merge_goals
        echo
        echo "Main rows (ns/record, the ratio to one WriteFile of the same line in the same round, and"
        echo "system calls a record):"
        echo
        merge_summary
    } >"$work/speed"
    replace_block README.md speed "$work/speed"
    echo "docs/benchmark.md and README.md now hold this run's figures"
}

for arch in $arches; do
    bench_arch "$arch"
done
if [ "$update_docs" = yes ]; then update_docs; fi
