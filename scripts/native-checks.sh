#!/bin/sh
# Builds the platform-free parts of Taquil natively with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, runs their tests, and fuzzes the calendar,
# the concise filter, the line builder and the message formatter for a
# bounded time each.
#   native-checks.sh [build-dir]     (default: build-native)
# FUZZ_SECONDS sets the time of each fuzzer (20 unless given, at most 30).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-native}
seconds=${FUZZ_SECONDS:-20}
[ "$seconds" -le 30 ] || seconds=30

# Installing is scripts/test.sh's job (scripts/install-deps.sh
# libclang-rt-14-dev): here a missing tool stops the checks with its name.
command -v clang++ >/dev/null || { echo "native checks need clang++ (Debian: clang)"; exit 1; }
runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)
[ -f "$runtime" ] || { echo "native checks need clang's sanitizer and libFuzzer runtimes (Debian: libclang-rt-14-dev)"; exit 1; }

cmake -S "$root/tests/native" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build"

# check_printf=0: the safe copy of a format given to the C run-time reads an
# int argument it leaves unused through "%.0s", which reads no character;
# AddressSanitizer's printf checks would take that argument for a string.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:check_printf=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One case checks %I64d, a conversion of the Windows run-time only.
"$build/taquil_native_tests" --gtest_filter=-LineFormat.MessageKeptToTheRoom

# New inputs go to a scratch corpus; the checked-in one is only read. The
# fuzzers run side by side, each for its own time; each one's report goes
# to a file of its own and is shown once all are done.
fuzzers="calendar concise_filter line_builder message_format"
for fuzzer in $fuzzers; do
    scratch="$build/corpus-$fuzzer"
    mkdir -p "$scratch"
    rm -f "$build/$fuzzer-"*
    echo "Fuzzing $fuzzer for $seconds s"
    "$build/${fuzzer}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/$fuzzer-" \
        "$scratch" "$root/fuzz/corpus/$fuzzer" >"$build/fuzz-$fuzzer.txt" 2>&1 &
done
wait
status=0
for fuzzer in $fuzzers; do
    echo "$fuzzer:"
    grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' "$build/fuzz-$fuzzer.txt" || true
    # A fault leaves a crash, leak or timeout file behind.
    if ls "$build/$fuzzer-"* >/dev/null 2>&1; then
        echo "$fuzzer found a fault:" "$build/$fuzzer-"*
        status=1
    fi
done
[ $status -eq 0 ] || exit 1
echo "native checks passed"
