#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/ and
# runs each for SECONDS seconds (default 30), all at once. Each target starts from its seed corpus in
# tests/fuzz/corpus/<target> (read only) and keeps what it finds in build-fuzz/corpus/<target>; a crash or a
# broken property leaves its input in build-fuzz/findings/ and makes the script fail. Prints the executions
# per target.
#   scripts/run-fuzz.sh [SECONDS]
#   ZELK_FUZZ_JOBS=N   run at most N targets at a time (default: all of them)
#   ZELK_FUZZ_TARGETS="JsonReaderFuzzer StoreDirectoryFuzzer"   run only these
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-30}
build="$top/build-fuzz"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZELK_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

targets=${ZELK_FUZZ_TARGETS:-$(cd "$top/tests/fuzz/corpus" && ls)}
jobs=${ZELK_FUZZ_JOBS:-$(wc -w <<<"$targets")}
mkdir -p "$build/findings" "$build/logs" "$build/tmp"
# The file targets write their inputs there.
export TMPDIR="$build/tmp"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
    local target=$1
    mkdir -p "$build/corpus/$target"
    "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/findings/$target-" "$build/corpus/$target" "$top/tests/fuzz/corpus/$target" \
        >"$build/logs/$target.log" 2>&1
}

failed=0
running=0
declare -A pids
for target in $targets; do
    run_one "$target" &
    pids[$target]=$!
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
for target in $targets; do
    if ! wait "${pids[$target]}"; then
        failed=1
    fi
done

printf '%-26s %12s  %s\n' target executions result
for target in $targets; do
    log="$build/logs/$target.log"
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if grep -q -E '^==[0-9]+==ERROR|^SUMMARY|property broken|deadly signal' "$log"; then
        result="FAILED, see $log"
        failed=1
    else
        result=ok
    fi
    printf '%-26s %12s  %s\n' "$target" "${executions:-?}" "$result"
done
exit "$failed"
