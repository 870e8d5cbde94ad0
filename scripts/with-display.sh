#!/usr/bin/env bash
# Runs a command with a private X server (Xvfb) and a private D-Bus session with the accessibility bus,
# as a desktop session would have them. Everything started here ends with the command.
set -euo pipefail
if [ -z "${DISPLAY:-}" ] || [ "${ZELK_OWN_DISPLAY:-1}" = 1 ]; then
  for number in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
  done
  Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  # Waited for, so that its socket is gone before another server may take the same number.
  trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
  export DISPLAY=":$number"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$number" ] && break
    sleep 0.05
  done
  xprop -root -remove AT_SPI_BUS >/dev/null 2>&1 || true
fi
export GTK_A11Y=atspi NO_AT_BRIDGE=0 GDK_BACKEND=x11
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
