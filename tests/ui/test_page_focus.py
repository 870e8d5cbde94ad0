# SPDX-License-Identifier: GPL-3.0-or-later
"""Tab into and out of the web page takes one step each way: from the page's last link Tab focuses the bar's
first button and Shift+Tab from there goes back into the page (the web view first, then its last link); from
the page's first link Shift+Tab focuses the control before the page. (WebKit moves the focus out of the page
itself and then hands the same key back to the window, which must not move the focus once more.)

The page's focus comes from its test hook (the layout report's "focus"), the app's from AT-SPI (focus.py)."""

import time

import focus
import zelkui

# Tab presses that may stay on the page (its links) before the test gives up on leaving it.
PAGE_LINKS = 150


def page_focus_after(session, key, previous):
    """Presses key and gives the page's focus once the page has reported it off previous (None: the page has
    let the focus go)."""
    reports = focus._page_focus(session)[0]
    session.press_key(key)

    def moved():
        count, now = focus._page_focus(session)
        return (now,) if count > reports and now != previous else None
    return zelkui.wait_until(f"the page to move its focus off {previous} after {key}", moved)[0]


def walk_links(session, key, link=None):
    """Presses key while the page moves its focus from link to link; gives the link it had last before it
    let the focus go."""
    for _ in range(PAGE_LINKS):
        now = page_focus_after(session, key, link)
        if now is None:
            return link
        link = now
    raise zelkui.UiTestFailure(f"{key} does not leave the page after {PAGE_LINKS} presses")


def app_focus_after(session, key, previous):
    """Presses key and gives the app's focused control once it has moved off previous and a moment has gone
    by: the fault moved it twice for one key, the second time within the same millisecond."""
    session.press_key(key)

    def moved():
        now = focus.focused(session)
        return now if now is not None and focus._key(now) != focus._key(previous) else None
    zelkui.wait_until(f"the focus to move off {focus.describe(previous)} after {key}", moved)
    time.sleep(zelkui.scaled(0.3))
    return focus.focused(session)


def focus_off_the_page(session, on_page):
    """The app's focused control once it has left the page and a moment has gone by (see app_focus_after)."""
    zelkui.wait_until("the focus to leave the page",
                      lambda: focus._key(focus.focused(session)) != focus._key(on_page))
    time.sleep(zelkui.scaled(0.3))
    return focus.focused(session)


def expect(stop, role, name, what):
    if stop is None or (stop["role"], stop["name"]) != (role, name):
        raise zelkui.UiTestFailure(f"{what} focuses {focus.describe(stop)}, not {role} {name!r}")


def test():
    with zelkui.Session("page_focus") as session:
        products = session.settings()["en-GB"]["menu"][0]["products"]["title"]
        session.wait_for_page_loaded()
        page = session.own_text("Shop page")

        # Forward into the page, noting the control just before it.
        before = focus.focused(session)
        for _ in range(20):
            now = app_focus_after(session, "Tab", before)
            if now is not None and now["name"] == page:
                on_page = now
                break
            before = now
        else:
            raise zelkui.UiTestFailure(f"Tab does not reach the page; the focus is on {focus.describe(before)}")

        # Through the page's links; Tab from the last one focuses the bar's first button.
        last_link = walk_links(session, "Tab")
        expect(focus_off_the_page(session, on_page), "push button", products,
               f"Tab from the page's last link ({last_link})")

        # Shift+Tab from there goes back into the page, and the next one to its last link.
        expect(app_focus_after(session, "ISO_Left_Tab", focus.focused(session)), on_page["role"], page,
               f"Shift+Tab from {products!r}")
        returned = page_focus_after(session, "ISO_Left_Tab", None)
        if returned != last_link:
            raise zelkui.UiTestFailure(f"Shift+Tab on the page after {products!r} focuses {returned}, not its "
                                       f"last link {last_link}")

        # Back through the links; Shift+Tab from the first one focuses the control before the page.
        first_link = walk_links(session, "ISO_Left_Tab", returned)
        expect(focus_off_the_page(session, on_page), before["role"], before["name"],
               f"Shift+Tab from the page's first link ({first_link})")


if __name__ == "__main__":
    zelkui.run(test)
