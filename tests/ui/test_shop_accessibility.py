# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader finds of the shop: the start page in the window's accessibility tree as a document with
its heading, and its "Add to basket" button, pressed through its accessible action as a screen reader would,
announced with the basket's new count. The web view's content and announcements reach AT-SPI from GTK 4.14 on;
with an older GTK (Debian 12's 4.8) the web view is one node and the test skips, saying so."""

import json
import os
import select
import subprocess
import sys
import time

import zelkui

SKIPPED = 77  # the test's SKIP_RETURN_CODE (tests/ui/CMakeLists.txt)
FIRST_GTK_WITH_WEB_CONTENT = (4, 14)

# Prints every announcement an application of the given process makes, one JSON line each, after "ready".
LISTENER = r"""
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

pid = int(sys.argv[1])

def heard(event):
    try:
        if event.source.get_application().get_process_id() != pid:
            return
    except Exception:
        return
    print(json.dumps(str(event.any_data)), flush=True)

listener = Atspi.EventListener.new(heard)
listener.register("object:announcement")
print("ready", flush=True)
Atspi.event_main()
"""


def look(app, what):
    """The tree tool's look (zelkui): the GTK version the app runs on."""
    return app.get_toolkit_version() if app is not None else None


def texts():
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "demoshop", "data", "texts.json"),
              encoding="utf-8") as file:
        return json.load(file)["en-GB"]["page"]


class Announcements:
    """The announcements the app makes while the listener runs."""

    def __init__(self, pid):
        self.process = subprocess.Popen([sys.executable, "-c", LISTENER, str(pid)], stdout=subprocess.PIPE,
                                        text=True)
        self.heard = []
        if self._line(zelkui.scaled(10)) != "ready":
            raise zelkui.UiTestFailure("the announcement listener did not start")

    def _line(self, timeout):
        if not select.select([self.process.stdout], [], [], timeout)[0]:
            return None
        return self.process.stdout.readline().strip()

    def wait_for(self, text, timeout):
        deadline = time.monotonic() + timeout
        while text not in self.heard:
            left = deadline - time.monotonic()
            line = self._line(left) if left > 0 else None
            if not line:
                raise zelkui.UiTestFailure(f"no announcement {text!r} within {timeout:.0f} s; heard {self.heard}")
            self.heard.append(json.loads(line))

    def close(self):
        self.process.kill()
        self.process.wait()


def test():
    page = texts()
    with zelkui.Session("shop_accessibility") as session:
        session.wait_for_page("/en-GB")
        version = zelkui._tree_tool("look", session.app.pid, "test_shop_accessibility", "version")
        if tuple(int(part) for part in version.split(".")[:2]) < FIRST_GTK_WITH_WEB_CONTENT:
            print(f"SKIP: GTK {version} gives screen readers none of the web view's content (4.14 or later does)")
            skipped = True
        else:
            skipped = False
            session.find(role="document web", what="the shop page as a document")
            session.find(role="heading", name=page["welcomeHeading"], what="the start page's heading")
            announcements = Announcements(session.app.pid)
            try:
                session.press(page["addToBasket"])
                session.find(role="push button", name="Basket, 1 item", what="the basket button with the count")
                announcements.wait_for("Basket, 1 item", zelkui.scaled(5))
            finally:
                announcements.close()
            session.screenshot("basket-announced")
    if skipped:
        sys.exit(SKIPPED)


if __name__ == "__main__":
    zelkui.run(test)
