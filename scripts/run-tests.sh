#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine and runs the whole test suite: unit, integration and UI
# tests with warnings as errors, then the unit and integration tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. The UI tests get their own X server (Xvfb) and D-Bus session; every test that
# needs the demo shop starts its own on a free loopback port.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$top/scripts/setup.sh" "$top/build" -DZELK_WERROR=ON
"$top/scripts/setup.sh" "$top/build-sanitize" -DZELK_WERROR=ON -DZELK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

# Leaks are errors. intercept_tls_get_addr=0: this toolchain's LeakSanitizer crashes reading the dynamic TLS
# of modules loaded later (glib-networking's TLS backend); static TLS and stacks are still scanned.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== sanitizer build: unit and integration tests"
ctest --test-dir "$top/build-sanitize" --output-on-failure --parallel "$(nproc)" --label-exclude ui

if command -v clang++ >/dev/null; then echo "== fuzz targets, 30 s each"; "$top/scripts/run-fuzz.sh" 30; fi

echo "== unit, integration and UI tests"
"$top/scripts/with-display.sh" ctest --test-dir "$top/build" --output-on-failure --parallel "$(nproc)"
