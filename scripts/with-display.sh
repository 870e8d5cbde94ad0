#!/usr/bin/env bash
# Runs a command with a private X server (Xvfb) and a private D-Bus session with the accessibility bus,
# as a desktop session would have them. Everything started here ends with the command.
set -euo pipefail
if [ -z "${DISPLAY:-}" ] || [ "${ZELK_OWN_DISPLAY:-1}" = 1 ]; then
  # Xvfb picks a free display number itself and writes it to the file: two runs starting at the same
  # moment cannot take the same one.
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  # Waited for, so that its socket is gone before another server may take the same number.
  trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$number_file"' EXIT
  number=
  for _ in $(seq 1 200); do
    number=$(tr -dc 0-9 <"$number_file")
    [ -n "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$number" ]; then
    echo "with-display: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$number"
  xprop -root -remove AT_SPI_BUS >/dev/null 2>&1 || true
fi
export GTK_A11Y=atspi NO_AT_BRIDGE=0 GDK_BACKEND=x11
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
