# SPDX-License-Identifier: GPL-3.0-or-later
"""On libadwaita's navigation pages: the store map is a page over the shop and the store details a page over
the map, each a group named by its title (the title the next page's back button shows). The back button,
Escape and Alt+Left return to the page before, and a covered page is out of the accessibility tree."""

import os

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import focus  # noqa: E402
import zelkui  # noqa: E402

USER_POSITION = "59.27,17.92"
STORE = "Zelk Stockholm Kungens Kurva"
APP_NAME = os.environ.get("ZELK_APP_NAME", "Zelk")
KEY_LEFT = 0xFF51


def alt_left():
    mask = 1 << int(Atspi.ModifierType.ALT)
    Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.LOCKMODIFIERS)
    Atspi.generate_keyboard_event(KEY_LEFT, None, Atspi.KeySynthType.SYM)
    Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.UNLOCKMODIFIERS)


def look(app, page_title):
    """In the tree tool: the path, role and name of the shown back button on the page of that title (a
    group named by it); None while there is none."""
    def walk(node, path, on_page):
        try:
            role, name = node.get_role_name(), node.get_name() or ""
            showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
        except Exception:  # gone while walked
            return None
        on_page = on_page or (role == "grouping" and name == page_title and showing)
        if on_page and showing and role in ("button", "push button") and name == "Back":
            return [path, "push button", name]
        for index in range(node.get_child_count()):
            child = node.get_child_at_index(index)
            found = walk(child, path + [index], on_page) if child is not None else None
            if found:
                return found
        return None
    return walk(app, [], False) if app is not None else None


def back_button(session, page_title, what):
    """The back button of the shown page of that title."""
    found = zelkui.wait_until(what, lambda: zelkui._tree_tool("look", session.app.pid, "test_navigation_pages",
                                                             page_title))
    return zelkui.Node(*found)


def focus_on_back(session, what):
    """A pushed page starts with the focus on its back button, as a reader meets the page from its top."""
    def on_back():
        now = focus.focused(session)
        return now is not None and now["name"] == "Back" and now["role"] == "push button"
    zelkui.wait_until(what, on_back)


def test():
    os.environ["ZELK_LOCATION"] = USER_POSITION
    with zelkui.Session("navigation_pages") as session:
        settings = session.settings()["en-GB"]
        bar = settings["menu"][0]
        stores = bar["stores"]["title"]
        products = bar["products"]["title"]
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB")
        session.wait_for_page_loaded()

        def open_map():
            session.press(stores)
            session.find(role="push button", name=STORE, what="the pin of the closest store")
            session.gone(name=session.own_text("Loading"), what="the store directory to load")
            # The shop's page is covered: only the map page's bar is left to press.
            zelkui.wait_until("the shop's bar to leave the tree",
                              lambda: len(session.find_all("push button", products)) == 1)

        def back_on_shop(what):
            session.gone(role="push button", name=STORE, what=what)
            session.web_view_extents()
            zelkui.wait_until("the shop's own bar", lambda: len(session.find_all("push button", products)) == 1)

        # The map's back button, titled with the shop's page, returns to the shop.
        open_map()
        focus_on_back(session, "the focus on the map page's back button")
        session.screenshot("1-map")
        session._act(back_button(session, stores, "the map page's back button"), "click")
        back_on_shop("the map page to go by its back button")

        # The details are a page over the map, whose title their back button carries; Escape returns.
        open_map()
        x, y, width, height = session.extents(session.find(role="push button", name=STORE))
        session.click_at(x + width / 2, y + height / 4)
        session.press(f"Details of {STORE}")
        session.find(role="text", name="Address", what="the details page")
        zelkui.wait_until("the map page to leave the tree",
                          lambda: not session.find_all("push button", STORE))
        session.screenshot("2-details")
        focus_on_back(session, "the focus on the details page's back button")
        back_button(session, STORE, "the details page's back button")
        session.press_key("Escape")
        session.gone(role="text", name="Address", what="the details page to go on Escape")
        session.find(role="push button", name=STORE, what="the map page again after Escape")

        # The details' back button returns to the map too, and Alt+Left from the map to the shop.
        x, y, width, height = session.extents(session.find(role="push button", name=STORE))
        session.click_at(x + width / 2, y + height / 4)
        session.press(f"Details of {STORE}")
        session.find(role="text", name="Address", what="the details page again")
        session._act(back_button(session, STORE, "the details page's back button"), "click")
        session.gone(role="text", name="Address", what="the details page to go by its back button")
        session.find(role="push button", name=STORE, what="the map page after the back button")
        session.screenshot("3-map-again")
        alt_left()
        back_on_shop("the map page to go on Alt+Left")
        # The shop's page is titled with the app's name, which the map's back button shows.
        session.find(role="grouping", name=APP_NAME, what="the shop's page named by its title")
        session.screenshot("4-shop")


if __name__ == "__main__":
    zelkui.run(test)
