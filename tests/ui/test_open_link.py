# SPDX-License-Identifier: GPL-3.0-or-later
"""A link of the shop's site given to `zelk` (as the desktop entry's %U does) loads in the running window;
the second `zelk` hands it over and ends. `zelk --version` answers without starting the app."""

import os
import re
import subprocess

import zelkui


def test():
    with zelkui.Session("open_link") as session:
        start = session.wait_for_request("the start page", lambda r: re.fullmatch(r"/[a-z]{2}-[A-Z]{2}", r.target))
        session.wait_for_page_loaded()

        version = subprocess.run([session.app_binary, "--version"], capture_output=True, text=True, timeout=10)
        if version.returncode != 0 or not re.fullmatch(r"\S+ \d+(\.\d+)+\n", version.stdout):
            raise zelkui.UiTestFailure(f"zelk --version: exit {version.returncode}, {version.stdout!r}")

        seen = len(session.requests())
        link = f"{session.shop_url}{start.target}?opened=desktop"
        handed = subprocess.run([session.app_binary, link], capture_output=True, text=True, timeout=20,
                                env=dict(os.environ, ZELK_SETTINGS_URL=session.shop_url + "/appsettings.json"))
        if handed.returncode != 0:
            raise zelkui.UiTestFailure(f"zelk {link}: exit {handed.returncode}: {handed.stderr}")
        session.wait_for_request("the handed-over link in the running window",
                                 lambda r: r.target == f"{start.target}?opened=desktop", after=seen)
        if session.app.poll() is not None:
            raise zelkui.UiTestFailure("the first instance ended")


if __name__ == "__main__":
    zelkui.run(test)
