#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up everything on a fresh Debian 12 machine and runs the whole test suite, one line per stage:
#   build            build-tests/ with warnings as errors
#   sanitizer-build  build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer (beside "tests")
#   tests            unit, integration, GTK, UI and formatting tests in build-tests/
#   sanitizer-*      the tests again against build-sanitize/ (the GTK and UI tests drive the sanitizer build
#                    of the app), right after the sanitizer build, beside "tests"
#   fuzz             the fuzz targets for 30 s each, when clang is installed, once "tests" is done
#   packages         the Debian packages built twice, checked and installed into a clean root where the
#                    installed app must load its first page (scripts/check-packages.sh), when run as root
#   benchmarks       every benchmark once in its short mode (ZELK_BENCH_SHORT=1), alone, last
# The UI tests start their own X server (Xvfb), D-Bus session and demo shop, each on its own. A failing
# stage prints its log; the logs of all stages are in build-tests/logs/.
#
# The build folders are this script's own, so that it and scripts/run-app.sh never rebuild each other's.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$top/build-tests
sanitize=$top/build-sanitize
logs=$build/logs
jobs=${ZELK_JOBS:-$(nproc)}

"$top/scripts/setup.sh" --packages-only
mkdir -p "$logs"
rm -f "$logs/failed"

# stage NAME COMMAND...: runs the command with its output in logs/NAME.log and prints one line.
stage() {
  local name=$1 log=$logs/$1.log start=$SECONDS
  shift
  if "$@" >"$log" 2>&1; then
    echo "$name: ok in $((SECONDS - start)) s$(summary "$log")"
  else
    echo "$name: FAILED in $((SECONDS - start)) s$(summary "$log") (log: $log)"
    # The passing tests' lines and the build's progress lines are left out.
    grep -v -E '^\s*[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|^\[[0-9]+/[0-9]+\] ' "$log" | tail -n 200
    # A file rather than a variable: a stage may run in the background.
    touch "$logs/failed"
    return 1
  fi
}
summary() {
  local line
  line=$(grep -E -o '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1 || true)
  [ -n "$line" ] && echo ": $line"
  true
}
tests() { ctest --test-dir "$1" --output-on-failure --parallel "$jobs" "${@:2}"; }

# Stages overlap where one mostly builds and the other mostly waits (the UI tests wait on the app): the
# sanitizer build and then its tests run beside the first tests, the fuzz round beside the rest of them;
# the benchmarks come last, alone.
stage build "$top/scripts/setup.sh" "$build" -DZELK_WERROR=ON || exit 1

sanitizer() {
  stage sanitizer-build "$top/scripts/setup.sh" "$sanitize" -DZELK_WERROR=ON -DZELK_SANITIZE=ON \
    -DZELK_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug || return 1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Leaks are errors. intercept_tls_get_addr=0: this toolchain's LeakSanitizer crashes reading the dynamic
  # TLS of modules loaded later (glib-networking's TLS backend); static TLS and stacks are still scanned.
  ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:abort_on_error=1 \
    stage sanitizer-tests tests "$sanitize" --label-regex 'unit|integration' || true
  # The app and the GTK tests leave GTK's, fontconfig's and WebKit's one-time allocations behind at exit by
  # design: leak checking there would report the toolkit, not this code. The sanitizers slow the app down
  # about threefold; the UI tests' time limits scale with it.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ZELK_UI_TIME_SCALE=3 \
    stage sanitizer-ui tests "$sanitize" --label-regex ui || true
}
sanitizer &
sanitizer=$!
stage tests tests "$build" --label-exclude bench || true

# The fuzz targets for 30 s each, all at once, when clang is there (scripts/run-fuzz.sh).
fuzz=
if command -v clang++ >/dev/null; then
  stage fuzz "$top/scripts/run-fuzz.sh" 30 &
  fuzz=$!
fi
sanitizer_status=0
wait "$sanitizer" || sanitizer_status=$?
[ -z "$fuzz" ] || wait "$fuzz" || true
[ "$sanitizer_status" = 0 ] || exit 1

# mmdebstrap's root for the installed packages needs root (a chroot with /proc and /dev).
if [ "$(id -u)" -eq 0 ]; then
  stage packages "$top/scripts/check-packages.sh" "$build/packages" || true
fi

stage benchmarks tests "$build" --label-regex bench || true

[ ! -e "$logs/failed" ]
