#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every catalogue in po/ translates every text marked in the files that po/POTFILES names: the marked texts
# are extracted afresh (as the zelk-update-po target does), and msgcmp fails for a text a catalogue lacks,
# leaves empty or marks fuzzy. Prints what is missing, per language.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sources=()
while read -r pattern; do
  case "$pattern" in '' | '#'*) continue ;; esac
  for file in $pattern; do
    [ -e "$file" ] && sources+=("$file")
  done
done <po/POTFILES
mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sort -u)

xgettext --from-code=UTF-8 --package-name=zelk --keyword= --keyword=_ --keyword=N_ --keyword=C_:1c,2 \
  --keyword=NC_:1c,2 --keyword=pluralForm:1,2 --keyword=GenericName --keyword=Comment --keyword=Keywords \
  --output="$work/fresh.pot" "${sources[@]}"

status=0
while read -r language; do
  case "$language" in '' | '#'*) continue ;; esac
  if ! msgcmp "po/$language.po" "$work/fresh.pot" 2>"$work/$language.log"; then
    echo "po/$language.po is not complete (texts missing, empty or fuzzy):"
    cat "$work/$language.log"
    status=1
  fi
  if ! msgfmt --check-format -o /dev/null "po/$language.po"; then
    status=1
  fi
done <po/LINGUAS
exit "$status"
