#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs COUNT copies (default 20) of one UI test at the same time against a build folder (build-tests/, or
# $ZELK_BUILD_DIR) and prints how many passed, with the failures' reasons and the machine's load:
#
#   scripts/stress-ui.sh launch 20      # or ui_launch
#   scripts/stress-ui.sh all 20         # every test labelled ui, one after the other
#
# Each copy is the test exactly as ctest runs it (its command, environment and time limit), with an output
# folder of its own: build-tests/tests/ui/stress/NAME/N/ (N.log is the copy's output). Exits non-zero when
# a copy failed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELK_BUILD_DIR:-$top/build-tests}
name=${1:-}
count=${2:-20}
if [ -z "$name" ] || ! [ "$count" -ge 1 ] 2>/dev/null; then
  echo "usage: scripts/stress-ui.sh NAME|all [COUNT]" >&2
  exit 2
fi

# all: one test at a time (never two batches at once), then a line per test.
if [ "$name" = all ]; then
  mapfile -t names < <(ctest --test-dir "$build" -N -L ui | sed -n -E 's/^ *Test +#[0-9]+: (.*)$/\1/p')
  summary=()
  status=0
  for test in "${names[@]}"; do
    "${BASH_SOURCE[0]}" "$test" "$count" || status=1
    summary+=("$test: $(cat "$build/tests/ui/stress/${test#ui_}/passed")/$count (load after: $(cut -d" " -f1-3 /proc/loadavg))")
  done
  printf '%s\n' "${summary[@]}"
  exit "$status"
fi

# The test (ui_NAME, or NAME itself: gtk_platform), its time limit, environment and command, as ctest has
# them, NUL-separated.
mapfile -d '' fields < <(ctest --test-dir "$build" -R "^(ui_${name#ui_}|$name)\$" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
if not tests:
    sys.exit(1)
properties = {p["name"]: p["value"] for p in tests[0].get("properties", [])}
fields = [tests[0]["name"], str(int(float(properties.get("TIMEOUT", 1500))))] + properties.get("ENVIRONMENT", []) + ["--"] + tests[0]["command"]
sys.stdout.write("".join(field + "\0" for field in fields))
')
if [ "${#fields[@]}" -lt 4 ]; then
  echo "stress-ui: no test ui_${name#ui_} or $name in $build" >&2
  exit 2
fi
test=${fields[0]}
limit=${fields[1]}
environment=()
index=2
while [ "${fields[$index]}" != "--" ]; do
  environment+=("${fields[$index]}")
  index=$((index + 1))
done
command=("${fields[@]:$((index + 1))}")

out=$build/tests/ui/stress/${test#ui_}
rm -rf "$out"
mkdir -p "$out"
echo "stress-ui: $count copies of $test at once; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$SECONDS
for copy in $(seq 1 "$count"); do
  (
    status=0
    env "${environment[@]}" ZELK_UI_OUTPUT="$out/$copy" ZELK_DISPLAY_LOG="$out/$copy.display.log" \
      timeout --kill-after=10 "$limit" "${command[@]}" >"$out/$copy.log" 2>&1 </dev/null || status=$?
    echo "$status" >"$out/$copy.status"
  ) &
done
wait
passed=0
for copy in $(seq 1 "$count"); do
  status=$(cat "$out/$copy.status")
  if [ "$status" = 0 ]; then
    passed=$((passed + 1))
  else
    reason=$(grep -m 1 '^FAIL:' "$out/$copy.log" || tail -n 1 "$out/$copy.log")
    [ "$status" = 124 ] && reason="timed out after $limit s"
    echo "  copy $copy (status $status): $reason"
  fi
done
echo "$passed" >"$out/passed"
echo "stress-ui: $test passed $passed/$count in $((SECONDS - start)) s; load after: $(cut -d' ' -f1-3 /proc/loadavg) (output: $out)"
[ "$passed" = "$count" ]
