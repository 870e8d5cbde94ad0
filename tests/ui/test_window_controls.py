# SPDX-License-Identifier: GPL-3.0-or-later
"""While a page or the store directory loads, the progress overlay blocks the app's screen but not the
desktop's part of the window: a click on the logo, the search field, the bottom bar or the map's back arrow
does nothing, while the window's close button closes the window, a drag on the bar's title moves it and
Ctrl+Q ends the app."""

import re
import subprocess
import time

from gi.repository import Atspi

import zelkui

CONTROL_MASK = 1 << 2
HELD = "delay?ms=600000"
USER_POSITION = "59.27,17.92"


def wait_for_the_end(session, what):
    """The app ends by itself (the window closed, or it quit), with success."""
    zelkui.wait_until(what, lambda: session.app.poll() is not None, timeout=zelkui.scaled(10))
    if session.app.returncode != 0:
        raise zelkui.UiTestFailure(f"the app ended with status {session.app.returncode}")


def window_origin():
    """Where the app's window (at its default size) lies on the screen."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    found = re.findall(r"\s%dx%d\+(-?\d+)\+(-?\d+)" % zelkui.DEFAULT_WINDOW_SIZE, listing)
    if len(found) != 1:
        raise zelkui.UiTestFailure(f"not one window of the app's size on the screen: {found}")
    return tuple(int(value) for value in found[0])


def drag(start, by):
    """A real drag with the pointer's first button, in small steps at a hand's pace (the toolkit starts a
    window's move once the pointer has gone some way with the button down)."""
    x, y = start
    Atspi.generate_mouse_event(x, y, "abs")
    Atspi.generate_mouse_event(x, y, "b1p")
    for step in range(1, 11):
        time.sleep(0.03)
        Atspi.generate_mouse_event(x + by[0] * step // 10, y + by[1] * step // 10, "abs")
    Atspi.generate_mouse_event(x + by[0], y + by[1], "b1r")


def hold_load(session, press, target, what):
    """Starts a load (press, a real click or a press through AT-SPI) whose answer the shop holds back."""
    session.control(HELD)
    seen = session.mark()
    press()
    session.wait_for_request(what, lambda r: r.target == target, after=seen)
    session.find(name="Loading", what="the progress overlay")


def test():
    with zelkui.Session("window_controls") as session:
        settings = session.settings()["en-GB"]
        bar = settings["menu"][0]
        session.wait_for_page("/en-GB")
        seen = session.mark()
        hold_load(session, lambda: session.click_button(bar["products"]["title"]), "/en-GB/products",
                  "the products page")
        # The app's controls, in the window's bar and below it, behind the overlay.
        session.click_button("Home")
        session.click_button(settings["labelSearch"])
        session.click_button(bar["catalogue"]["title"])
        session.screenshot("1-loading")
        session.control("reset")
        session.wait_for_page("/en-GB/products")
        # The clicks came before the reset: had one gone through, its load or search mode would have come
        # before the basket's load.
        later = session.mark()
        session.press(bar["basket"]["title"])
        session.wait_for_request("the basket page", lambda r: r.target == "/en-GB/basket", after=later)
        through = [r for r in session.requests()[seen:later] if r.target in ("/en-GB", "/en-GB/catalogue")]
        if through:
            raise zelkui.UiTestFailure(f"a click went through the progress overlay: {through}")
        if session.find_all(role="push button", name="Cancel"):
            raise zelkui.UiTestFailure("a click on the search field went through the progress overlay")
        session.wait_for_page("/en-GB/basket")

        hold_load(session, lambda: session.click_button(bar["catalogue"]["title"]), "/en-GB/catalogue",
                  "the catalogue page")
        session.click_button("Close")
        wait_for_the_end(session, "the window's close button to end the app during a load")

    with zelkui.Session("window_controls", subfolder="store-locator",
                        env={"ZELK_LOCATION": USER_POSITION}) as session:
        settings = session.settings()["en-GB"]
        stores = settings["menu"][0]["stores"]["title"]
        directory = "/" + settings["urlStoreLocator"].split("/", 3)[3]
        session.wait_for_page("/en-GB")
        hold_load(session, lambda: session.press(stores), directory, "the store directory")
        session.click_button("Back to the shop")
        session.screenshot("1-map-loading")
        session.control("reset")
        session.gone(name="Loading", what="the progress overlay to go")
        # Had the back arrow's click gone through, the store locator would have gone before the directory
        # came.
        session.find(role="push button", name="Back to the shop", what="the map screen to stay")
        session.press("Back to the shop")
        session.gone(role="push button", name="Back to the shop", what="the store locator to go")

        hold_load(session, lambda: session.press(stores), directory, "the store directory again")
        # The map's title in its bar (the bottom bar has the same caption lower down).
        title = min((session.extents(node) for node in session.find_all(role="label", name=stores)),
                    key=lambda box: box[1])
        before = window_origin()
        drag((title[0] + title[2] // 2, title[1] + title[3] // 2), (40, 30))
        zelkui.wait_until("a drag on the map's title to move the window during the load",
                          lambda: window_origin() == (before[0] + 40, before[1] + 30))
        # Keys go to the window under the pointer.
        x, y, width, height = session.extents(session.find(name="Store map"))
        session.move_pointer(before[0] + 40 + x + width // 2, before[1] + 30 + y + height // 2)
        Atspi.generate_keyboard_event(CONTROL_MASK, None, Atspi.KeySynthType.LOCKMODIFIERS)
        Atspi.generate_keyboard_event(ord("q"), None, Atspi.KeySynthType.SYM)
        Atspi.generate_keyboard_event(CONTROL_MASK, None, Atspi.KeySynthType.UNLOCKMODIFIERS)
        wait_for_the_end(session, "Ctrl+Q to end the app during the store directory's load")


if __name__ == "__main__":
    zelkui.run(test)
