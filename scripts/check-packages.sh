#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages zelk and zelk-tools from debian/ (dpkg-buildpackage -us -uc -b on a copy of the
# tracked tree), checks them with lintian (no error, no warning), builds them again from a copy at another
# path and compares (no build path may be compiled in), then installs them with apt-get into a clean
# Debian root (mmdebstrap) and runs scripts/check-installed-app.sh there: the installed app against the
# installed demo shop. The work happens in DIR (default build-tests/packages/); the packages stay there.
#
#   scripts/check-packages.sh [DIR]
#
# Needs root (mmdebstrap's root mode, for the chroot) and the network (the root's packages); ZELK_JOBS
# limits the build's parallel jobs.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${1:-$top/build-tests/packages}
jobs=${ZELK_JOBS:-$(nproc)}
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

rm -rf "$work"
mkdir -p "$work"
# The tracked files (with their changes, so that a run before a commit checks what is there), twice.
copy() {
  mkdir -p "$1"
  (cd "$top" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$top" && tar --null -T - -cf -) | tar -x -C "$1"
}
build() {
  (cd "$1" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$1.log" 2>&1 ||
    { tail -n 100 "$1.log"; echo "packages: dpkg-buildpackage failed in $1 (log: $1.log)"; exit 1; }
}
version=$(cd "$top" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
debs=(zelk_"${version}"_"$arch".deb zelk-tools_"${version}"_"$arch".deb)

copy "$work/a/zelk"
build "$work/a/zelk"
echo "packages: built ${debs[*]}"

lintian --fail-on error,warning "$work/a/zelk_${version}_${arch}.changes" \
  2>&1 | tee "$work/lintian.log"
echo "packages: lintian found no error and no warning"

copy "$work/elsewhere/at/another/path/zelk"
build "$work/elsewhere/at/another/path/zelk"
for deb in "${debs[@]}"; do
  if ! cmp -s "$work/a/$deb" "$work/elsewhere/at/another/path/$deb"; then
    echo "packages: $deb differs between the builds at two paths"
    exit 1
  fi
done
echo "packages: the builds at two paths are identical"

# A clean root of this release with nothing but apt, the display and bus the check needs and a Swedish
# locale for its user; the packages go in as a user installs them.
root=$work/root-$suite
mmdebstrap --variant=apt --include=xvfb,xauth,dbus,locales "$suite" "$root" \
  --customize-hook='echo "sv_SE.UTF-8 UTF-8" >"$1/etc/locale.gen" && chroot "$1" locale-gen' \
  --customize-hook="copy-in $work/a/${debs[0]} $work/a/${debs[1]} /tmp" \
  --customize-hook='chroot "$1" sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y '"./${debs[0]} ./${debs[1]}"'"' \
  >"$work/root.log" 2>&1 || { tail -n 60 "$work/root.log"; echo "packages: mmdebstrap failed (log: $work/root.log)"; exit 1; }
echo "packages: installed with apt-get into a clean $suite root"
# (mmdebstrap empties the root's /tmp at its end.)
cp "$top/scripts/check-installed-app.sh" "$root/tmp/"
# The root as a mount point of its own (WebKit's sandbox makes / a slave mount), with /proc, /dev and /sys,
# in a mount namespace of its own: the mounts end with the check.
if ! unshare --mount --propagation private sh -c '
    mount --bind "$1" "$1" && mount -t proc proc "$1/proc" && mount --rbind /dev "$1/dev" &&
      mount --rbind /sys "$1/sys" && chroot "$1" /tmp/check-installed-app.sh' sh "$root" >"$work/installed-app.log" 2>&1; then
  cat "$work/installed-app.log"
  echo "packages: the installed app failed its check (log: $work/installed-app.log)"
  exit 1
fi
grep -E '^(ok|installed demo shop):' "$work/installed-app.log"
echo "packages: the installed app loaded its first page against the installed demo shop"
# Nothing of the host may still be mounted in the root before it goes.
if grep -q -F " $root/" /proc/self/mountinfo; then
  echo "packages: $root still has mounts; left in place"
  exit 1
fi
rm -rf "$root"
