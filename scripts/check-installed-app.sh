#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs inside a clean Debian root where the packages zelk and zelk-tools are installed (scripts/check-packages.sh
# puts it there): starts the installed demo shop and the installed app against it under Xvfb, and checks
# that the first page loaded, that the page was requested with the app's user agent (which only the web
# process extension gives page requests), that the Swedish catalogue was found and that the icon theme
# has the app's icon. The user is Swedish: the root has the sv_SE.UTF-8 locale (LANGUAGE under the C locale
# does not pick a catalogue on newer C libraries). Prints what it saw; exits non-zero when something is
# missing.
set -euo pipefail

if [ "${1:-}" = "--app" ]; then
  # Under Xvfb and a D-Bus session: the app until its first page has loaded, then SIGTERM, which it takes
  # as Quit.
  zelk >"$work/app.log" 2>&1 &
  app=$!
  for _ in $(seq 1200); do
    grep -q "first load finished" "$work/app.log" && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill "$app" 2>/dev/null || true
  wait "$app" || true
  exit 0
fi

work=$(mktemp -d)
export work
zelk-demo-shop --port 0 --log "$work/shop.log" >"$work/shop.out" 2>&1 &
shop=$!
trap 'kill "$shop" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "listening on" "$work/shop.out" && break
  sleep 0.1
done
url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/shop.out" | head -n 1)
[ -n "$url" ] || { echo "the demo shop did not start:"; cat "$work/shop.out"; exit 1; }
echo "installed demo shop: $url"

mkdir -p "$work/home/config" "$work/home/data" "$work/home/cache"
HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache \
  LANG=sv_SE.UTF-8 G_MESSAGES_DEBUG=Zelk ZELK_STARTUP_REPORT=1 ZELK_SETTINGS_URL=$url/appsettings.json \
  xvfb-run -a dbus-run-session -- "$0" --app

failed=0
expect() {  # expect WHAT FILE PATTERN
  if grep -q -E "$3" "$2"; then
    echo "ok: $1"
  else
    echo "MISSING: $1 (no /$3/ in $2)"
    failed=1
  fi
}
expect "the first page loaded" "$work/app.log" '^first load finished$'
expect "the page requested with the app's user agent" "$work/shop.log" \
  '^.*GET /[a-z]{2}-[A-Z]{2} .*user-agent="Zelk App, Mozilla/5\.0 '
expect "the Swedish catalogue found" "$work/app.log" \
  'translations from /usr/share/locale: "Try again" reads "Försök igen"'
expect "the app's icon found" "$work/app.log" 'icon com\.zelk\.Zelk: found in the icon theme'
if [ "$failed" != 0 ]; then
  echo "--- app output"; cat "$work/app.log"
  echo "--- shop requests"; head -n 20 "$work/shop.log"
fi
exit "$failed"
