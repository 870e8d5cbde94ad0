#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages of scripts/debian-packages.txt (as root or through sudo), then configures and
# builds the project into the folder given as $1 (default: build). Further arguments go to CMake's
# configure step; those after a "--" name the targets to build (default: all).
#
#   scripts/setup.sh                                 # packages, then everything into build/
#   scripts/setup.sh build-x -DZELK_WERROR=ON -- zelk
#   scripts/setup.sh --packages-only
#
# ccache is used when it is installed (it is not required).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

install_packages() {
  mapfile -t packages < <(grep -v -E '^\s*(#|$)' "$top/scripts/debian-packages.txt")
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
