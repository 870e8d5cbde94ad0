#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the app and the demo shop (scripts/setup.sh installs the Debian packages first) into a build
# folder of their own (build-app/, or $ZELK_BUILD_DIR), starts the demo shop on 127.0.0.1:8088 (or on a
# free port when 8088 is taken) and runs the app against it.
#
# A demo keeps away from the user's own files: the app's settings, cookies and caches go to private XDG
# folders under the build folder (demo-home/), emptied at every start. With ZELK_SETTINGS_URL set
# beforehand the app runs against that shop instead, with the user's real XDG folders; no demo shop is
# started then.
#
# On a machine without a display the app runs under Xvfb instead: once its first page has loaded, a
# screenshot is saved, its path printed, and everything ends.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELK_BUILD_DIR:-$top/build-app}
app=$build/app/zelk
shop=$build/demoshop/zelk-demo-shop
work=$build/run-app
python=/usr/bin/python3  # Debian's, with pyatspi
[ -x "$python" ] || python=python3

# ---- inside Xvfb (the script runs itself there): wait for the first page, take the screenshot
if [ "${1:-}" = "--screenshot" ]; then
  "$app" >"$work/app-output.log" 2>&1 &
  app_pid=$!
  trap 'kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true' EXIT
  # The first page has loaded when the shop has served a page and the progress overlay ("Loading") has
  # been gone for a second.
  tree() { "$python" "$top/tests/ui/zelkui.py" tree "$app_pid" 2>/dev/null || echo '[]'; }
  page_served() { [ -n "${ZELK_RUN_APP_SHOP_LOG:-}" ] && grep -v ' GET /appsettings.json ' "$ZELK_RUN_APP_SHOP_LOG" | grep -q ' GET '; }
  deadline=$((SECONDS + 60))
  quiet=0
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      echo "run-app: the app ended early; its output is in $work/app-output.log"
      exit 1
    fi
    state=$(tree)
    if grep -q '"Home"' <<<"$state" && ! grep -q '"Loading"' <<<"$state" &&
      { page_served || [ -z "${ZELK_RUN_APP_SHOP_LOG:-}" ]; }; then
      quiet=$((quiet + 1))
      [ "$quiet" -ge 4 ] && break
    else
      quiet=0
    fi
    sleep 0.25
  done
  shot=$work/first-page.png
  import -window root -crop 390x844+0+0 +repage "$shot"
  echo "run-app: the app's window after its first page: $shot"
  exit 0
fi

# The packages first, in the open (apt and sudo may have something to say), then the build with its output
# in a log: one line when it worked, the log when it did not. Only what a demo needs: no tests, benchmarks
# or tools, and only their packages.
export ZELK_PACKAGES=app
"$top/scripts/setup.sh" --packages-only
mkdir -p "$build/logs" "$work"
log=$build/logs/build.log
started=$SECONDS
if ! "$top/scripts/setup.sh" "$build" -DZELK_TESTS=OFF -DZELK_BENCHMARKS=OFF -- zelk zelk-demo-shop >"$log" 2>&1; then
  echo "run-app: the build FAILED after $((SECONDS - started)) s (log: $log):" >&2
  # Without the build's progress lines.
  grep -v -E '^\[[0-9]+/[0-9]+\] ' "$log" | tail -n 200 >&2
  exit 1
fi
echo "run-app: built the app and the demo shop in $((SECONDS - started)) s (log: $log)"

shop_pid=
cleanup() { if [ -n "$shop_pid" ]; then kill "$shop_pid" 2>/dev/null || true; wait "$shop_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT

if [ -z "${ZELK_SETTINGS_URL:-}" ]; then
  : >"$work/shop-requests.log"
  for port in 8088 0; do
    "$shop" --port "$port" --log "$work/shop-requests.log" >"$work/shop-output.log" 2>&1 &
    shop_pid=$!
    url=
    for _ in $(seq 1 100); do
      url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/shop-output.log" | head -n 1 || true)
      [ -n "$url" ] && break
      kill -0 "$shop_pid" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$url" ] && break
    wait "$shop_pid" 2>/dev/null || true
    shop_pid=
  done
  if [ -z "$url" ]; then
    echo "run-app: the demo shop did not start:" >&2
    cat "$work/shop-output.log" >&2
    exit 1
  fi
  echo "run-app: demo shop at $url (requests logged to $work/shop-requests.log)"
  export ZELK_SETTINGS_URL=$url/appsettings.json
  export ZELK_RUN_APP_SHOP_LOG=$work/shop-requests.log
  home=$build/demo-home
  rm -rf "$home"
  mkdir -p "$home/config" "$home/data" "$home/cache"
  export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
  echo "run-app: the demo's settings, cookies and caches go to $home"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$app"
else
  echo "run-app: no display here, so the app runs under Xvfb until its first page has loaded"
  # The private X server's and D-Bus session's chatter goes to a file; the outcome is printed.
  ZELK_DISPLAY_LOG=$work/display-output.log "$top/scripts/with-display.sh" bash "$top/scripts/run-app.sh" --screenshot
fi
