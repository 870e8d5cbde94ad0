# SPDX-License-Identifier: GPL-3.0-or-later
"""A full cache folder: the app's XDG_CACHE_HOME is a small tmpfs, filled before the app starts, in a mount
namespace of the app's own (the tmpfs is seen by nobody else and goes with the app). The window appears and
the start page loads, and once the app has ended no process of its session is left."""

import os
import shutil
import stat
import tempfile
import time

import zelkui


def full_cache_launcher(folder, app):
    """A program that starts the app in a mount namespace of its own with a 256 KiB tmpfs, filled to the
    last block, as its cache folder; it execs, so the app keeps its process id."""
    unshare = "unshare --mount --propagation private" if os.geteuid() == 0 else \
        "unshare --user --map-current-user --mount --propagation private"
    launcher = os.path.join(folder, "zelk-full-cache")
    with open(launcher, "w") as script:
        script.write("#!/bin/sh\n"
                     f"exec {unshare} /bin/sh -c '"
                     'mount -t tmpfs -o size=256k,mode=0700 tmpfs "$XDG_CACHE_HOME" || exit 97; '
                     'dd if=/dev/zero of="$XDG_CACHE_HOME/fill" bs=4k 2>/dev/null; '
                     'exec "$0"\' ' + f'"{app}"\n')
    os.chmod(launcher, stat.S_IRWXU)
    return launcher


def processes_with(home):
    """The processes (other than zombies) whose environment names the session's home folder."""
    found = []
    marker = f"HOME={home}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if marker in environ.read().split(b"\0"):
                    with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                        found.append((int(entry), cmdline.read().replace(b"\0", b" ").decode(errors="replace")))
        except OSError:
            continue
    return found


def test():
    folder = tempfile.mkdtemp(prefix="zelk-ui-full-cache-")
    app = os.environ["ZELK_APP"]
    os.environ["ZELK_APP"] = full_cache_launcher(folder, app)
    home = tempfile.mkdtemp(prefix="zelk-ui-home-")
    try:
        with zelkui.Session("full_cache", home=home) as session:
            session.wait_for_page_loaded(timeout=zelkui.scaled(30))
            session.screenshot("1-started-with-a-full-cache")
            if not processes_with(home):
                raise zelkui.UiTestFailure("the app's processes are not found by their home folder")
        deadline = time.monotonic() + zelkui.scaled(10)
        while processes_with(home) and time.monotonic() < deadline:
            time.sleep(0.2)
        left = processes_with(home)
        if left:
            raise zelkui.UiTestFailure(f"processes left behind: {left}")
    finally:
        os.environ["ZELK_APP"] = app
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    zelkui.run(test)
