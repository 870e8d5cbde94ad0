# SPDX-License-Identifier: GPL-3.0-or-later
"""The store locator's alert when the store directory cannot be downloaded: a message dialog over the
window with the fixed English title, message and button, closed by its button or by Escape; the map screen
stays usable behind it."""

import zelkui

TITLE = "Error"
MESSAGE = "Unable to download Zelk stores, please try again later."


def test():
    with zelkui.Session("store_alert") as session:
        settings = session.settings()["en-GB"]
        bar = settings["menu"][0]
        directory = "/" + settings["urlStoreLocator"].split("/", 3)[3].split("?", 1)[0]
        session.control(f"drop?path={directory}")
        session.wait_for_page_loaded()

        for closing in ("button", "Escape"):
            session.press(bar["stores"]["title"])
            session.find(name=TITLE, what="the alert's title")
            session.find(name=MESSAGE, what="the alert's message")
            session.screenshot(f"alert-before-{closing}")
            if closing == "button":
                session.press("OK")
            else:
                session.move_pointer(195, 420)
                session.press_key("Escape")
            session.gone(name=MESSAGE, what=f"the alert to close by its {closing}")
            # The map screen is there behind it, and its bar leads back.
            zelkui.wait_until("the map screen's bar", lambda: len(session.find_all("push button", bar["products"]["title"])) == 2)
            nodes = session.find_all("push button", bar["products"]["title"])
            session._act(nodes[-1], "click")
            zelkui.wait_until("one bar again", lambda: len(session.find_all("push button", bar["products"]["title"])) == 1)
            session.wait_for_page_loaded()


if __name__ == "__main__":
    zelkui.run(test)
