#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with a private X server (Xvfb) and a private D-Bus session with the accessibility bus,
# as a desktop session would have them. Everything started here ends with the command.
#
# The X server's and the session bus's own output (and that of the services the bus starts) goes to
# $ZELK_DISPLAY_LOG when that is set, and is discarded otherwise: the command's output stays its own.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
log=${ZELK_DISPLAY_LOG:-/dev/null}
[ "$log" = /dev/null ] || mkdir -p "$(dirname "$log")"
xvfb_pid=
bus_pid=
files=()
cleanup() {
  # Waited for, so that the X socket is gone before another server may take the same number.
  for pid in $bus_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "${files[@]}"
}
trap cleanup EXIT

# Waits until the program with that pid has written something into the file; prints it.
wait_for_line() {
  local pid=$1 file=$2 text
  for _ in $(seq 1 400); do
    text=$(head -n 1 "$file")
    if [ -n "$text" ]; then
      echo "$text"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.025
  done
  return 1
}

if [ -z "${DISPLAY:-}" ] || [ "${ZELK_OWN_DISPLAY:-1}" = 1 ]; then
  # A display number drawn at random from a wide range, not the lowest free one: a server of another run
  # that ends at the moment this one starts can take the socket of its number with it, so numbers are
  # not reused at once. Xvfb refuses a number in use (its lock file) and writes the number to the file
  # once it accepts connections; a server that does not answer is replaced by one on another number.
  # -noreset: by default the server resets when its last client leaves, and a client that connects
  # during the reset (the app, right after the check below) is refused.
  for attempt in $(seq 1 10); do
    number_file=$(mktemp)
    files+=("$number_file")
    Xvfb ":$((RANDOM % 30000 + 100))" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" \
      >>"$log" 2>&1 &
    xvfb_pid=$!
    if number=$(wait_for_line "$xvfb_pid" "$number_file"); then
      export DISPLAY=":$(tr -dc 0-9 <<<"$number")"
      # Also drops a stale accessibility bus address that a crashed session left on the root window.
      if xprop -root -remove AT_SPI_BUS >/dev/null 2>&1; then
        break
      fi
      echo "with-display: Xvfb on $DISPLAY does not answer (attempt $attempt)" >>"$log"
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  if [ -z "$xvfb_pid" ]; then
    echo "with-display: Xvfb did not start" >&2
    exit 1
  fi
fi

# The bus can start only the accessibility bus and dconf (scripts/dbus/session.conf says why).
address_file=$(mktemp)
files+=("$address_file")
dbus-daemon --config-file="$top/scripts/dbus/session.conf" --nofork --nopidfile --print-address=4 4>"$address_file" >>"$log" 2>&1 </dev/null &
bus_pid=$!
if ! address=$(wait_for_line "$bus_pid" "$address_file"); then
  echo "with-display: the D-Bus session did not start" >&2
  exit 1
fi
export DBUS_SESSION_BUS_ADDRESS=$address
unset DBUS_SESSION_BUS_PID

export GTK_A11Y=atspi NO_AT_BRIDGE=0 GDK_BACKEND=x11
status=0
"$@" || status=$?
exit "$status"
