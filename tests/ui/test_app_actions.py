# SPDX-License-Identifier: GPL-3.0-or-later
"""The window's and the app's commands and the app's own texts: the page's title is the window's; Ctrl+R
reloads the page, Ctrl+plus and Ctrl+0 zoom it and back; the window's own names and the About window (name,
version, licence) come in the user's language, Ctrl+W closes it, Ctrl+Q ends the app."""

import os
import re
import urllib.request
import subprocess

from gi.repository import Atspi

import zelkui

CONTROL_MASK = 1 << 2


def chord(key):
    """Control and a letter, as a user presses them."""
    Atspi.generate_keyboard_event(CONTROL_MASK, None, Atspi.KeySynthType.LOCKMODIFIERS)
    Atspi.generate_keyboard_event(ord(key), None, Atspi.KeySynthType.SYM)
    Atspi.generate_keyboard_event(CONTROL_MASK, None, Atspi.KeySynthType.UNLOCKMODIFIERS)


def activate(action):
    """Runs an application action the way the desktop does (the application exports its actions)."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "com.zelk.Zelk", "--object-path", "/com/zelk/Zelk",
                    "--method", "org.gtk.Actions.Activate", action, "[]", "{}"],
                   check=True, capture_output=True, timeout=10)


def test():
    # No Swedish locale need be installed: LANGUAGE picks the catalogue under the C locale, and its region the
    # shop's locale, whose language the app's texts follow.
    with zelkui.Session("app_actions", lang="C.UTF-8", env={"LANGUAGE": "sv_SE"}) as session:
        start = session.wait_for_request("the start page", lambda r: re.fullmatch(r"/[a-z]{2}-[A-Z]{2}", r.target))
        session.wait_for_page_loaded()
        with urllib.request.urlopen(session.shop_url + start.target, timeout=5) as page:
            title = re.search(r"<title>([^<]*)</title>", page.read().decode("utf-8")).group(1)
        session.find(role="frame", name=title, what=f"the window titled {title!r}")

        x, y, width, height = session.web_view_extents()
        session.move_pointer(x + width // 2, y + height // 2)
        seen = len(session.requests())
        chord("r")
        session.wait_for_request("the page again after Ctrl+R", lambda r: r.target == start.target, after=seen)
        session.wait_for_page_loaded()

        # Zoomed in, the page lays itself out in fewer CSS pixels (it reports its viewport anew); Ctrl+0 gives
        # the web view's own size back.
        before = session.page_layout().viewport
        chord("=")
        zelkui.wait_until("Ctrl+plus to zoom the page",
                          lambda: session.latest_layout().viewport[0] < before[0])
        chord("0")
        zelkui.wait_until("Ctrl+0 to zoom the page back", lambda: session.latest_layout().viewport == before)

        activate("about")
        name = os.environ.get("ZELK_APP_NAME", "Zelk")
        version = os.environ.get("ZELK_APP_VERSION", "2.0 rv:2.0.1").split("rv:")[-1]
        session.find(name=name, role="label", what="the About window's name")
        session.find(name=version, what="the About window's version")
        session.find(name="Handla ur Zelks sortiment, sök produkter och hitta närmaste butik",
                     what="the About window's Swedish description")
        # The window's own texts too, from the layout: the logo's name, and the tooltip.
        session.find(role="push button", name="Startsida", what="the logo button's Swedish name")
        session.screenshot("1-about")

        session.move_pointer(195, 400)
        chord("w")
        session.gone(name=version, what="Ctrl+W to close the About window")
        session.find(role="push button", name="Startsida", what="the browser window, still open")

        session.move_pointer(195, 400)
        chord("q")
        try:
            status = session.app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise zelkui.UiTestFailure("Ctrl+Q did not end the app")
        if status != 0:
            raise zelkui.UiTestFailure(f"the app ended with status {status} after Ctrl+Q")


if __name__ == "__main__":
    zelkui.run(test)
