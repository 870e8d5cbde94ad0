#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up everything on a fresh Debian 12 or 13 machine and runs the whole test suite, one line per stage:
#   build            build-tests/ with warnings as errors
#   sanitizer-build  build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer (beside "tests")
#   tests            unit, integration, GTK, UI and formatting tests in build-tests/
#   sanitizer-*      the tests again against build-sanitize/ (the GTK and UI tests drive the sanitizer build
#                    of the app), right after the sanitizer build, beside "tests"
#   fuzz             the fuzz targets for 30 s each, when clang is installed, once "tests" is done
#   debian13-root    on Debian 12, the Debian 13 root made or found (scripts/debian13.sh), from the start
#   debian13         then the build and the main tests again on Debian 13 in that root, after the above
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
# On Debian 12, the Debian 13 root is made (or found) from the start, beside the build and the tests: it
# mostly waits for the network. Its build and tests come after the tests here, alone: on two processors
# they starved this machine's GTK tests when they ran beside them.
debian13_root=
if [ "$("$top/scripts/setup.sh" --release)" -lt 13 ]; then
  stage debian13-root "$top/scripts/debian13.sh" true &
  debian13_root=$!
fi
wait_debian13_root() { [ -z "$debian13_root" ] || wait "$debian13_root"; }

stage build "$top/scripts/setup.sh" "$build" -DZELK_WERROR=ON || {
  wait_debian13_root || true
  exit 1
}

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
debian13_root_status=0
wait_debian13_root || debian13_root_status=$?
[ "$sanitizer_status" = 0 ] || exit 1
if [ -n "$debian13_root" ] && [ "$debian13_root_status" = 0 ]; then
  stage debian13 "$top/scripts/debian13.sh" || true
fi

# mmdebstrap's root for the installed packages needs root (a chroot with /proc and /dev).
if [ "$(id -u)" -eq 0 ]; then
  stage packages "$top/scripts/check-packages.sh" "$build/packages" || true
fi

stage benchmarks tests "$build" --label-regex bench || true

[ ! -e "$logs/failed" ]
