#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages of scripts/debian-packages.txt (as root or through sudo), then configures and
# builds the project into the folder given as $1 (default: build). Further arguments go to CMake's
# configure step; those after a "--" name the targets to build (default: all).
#
#   scripts/setup.sh                                 # packages, then everything into build/
#   scripts/setup.sh build-x -DZELK_WERROR=ON -- zelk
#   scripts/setup.sh --packages-only
#   scripts/setup.sh --list-packages [RELEASE [JOB]] # the package names for a Debian release (default: this one)
#   ZELK_PACKAGES=app scripts/setup.sh build-app ... # only what the app and the demo shop need (run-app.sh)
#   scripts/setup.sh --release                       # this Debian release's number (99: testing, unstable)
#
# ccache is used when it is installed (it is not required).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The Debian release's major number; a release without one (testing, unstable) takes the newest names.
debian_release() {
  local VERSION_ID=
  [ -r /etc/os-release ] && . /etc/os-release
  [[ ${VERSION_ID%%.*} =~ ^[0-9]+$ ]] && echo "${VERSION_ID%%.*}" || echo 99
}

# The list's names for release $1: those without a release, those marked "12:" on 12 only, those marked
# "13:" on 13 and later. For the job $2 "app" only those above the line "[tests]"; for "all" (the default)
# every one.
package_names() {
  local release=$1 job=${2:-all} line
  while read -r line; do
    line=${line%%#*}
    case $line in
      '') ;;
      '[tests]') [ "$job" = app ] && break ;;
      12:*) [ "$release" -le 12 ] && echo ${line#12:} ;;
      13:*) [ "$release" -ge 13 ] && echo ${line#13:} ;;
      *) echo $line ;;
    esac
  done <"$top/scripts/debian-packages.txt"
  true
}

install_packages() {
  mapfile -t packages < <(package_names "$(debian_release)" "${ZELK_PACKAGES:-all}")
  missing=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  if ((${#missing[@]})); then
    if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! "${sudo[@]}" apt-get install -y "${missing[@]}"; then
      "${sudo[@]}" apt-get update
      "${sudo[@]}" apt-get install -y "${missing[@]}"
    fi
  fi
}

if [ "${1:-}" = "--release" ]; then
  debian_release
  exit 0
fi
if [ "${1:-}" = "--list-packages" ]; then
  package_names "${2:-$(debian_release)}" "${3:-all}"
  exit 0
fi
install_packages
if [ "${1:-}" = "--packages-only" ]; then
  exit 0
fi

build=${1:-$top/build}
shift || true
configure=()
while (($#)) && [ "$1" != "--" ]; do
  configure+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done

if command -v ccache >/dev/null 2>&1; then
  configure=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "${configure[@]}")
fi

cmake -S "$top" -B "$build" -G Ninja "${configure[@]}"
cmake --build "$build" --parallel "${ZELK_JOBS:-$(nproc)}" "${targets[@]}"
