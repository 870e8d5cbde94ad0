# SPDX-License-Identifier: GPL-3.0-or-later
"""The more menu with a label of 96 characters and 20 entries, at a phone's size: every entry fits the
window's width (the long one on at most two lines, its whole text in its name), the list scrolls so that
its last entry and "Cancel" are reachable inside the window, and "Cancel", Escape and a tap beside the
sheet each close it."""

import json
import os
import shutil
import tempfile

import focus
import zelkui

SOURCE_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demoshop", "data")
LONG_TITLE = "Opening hours over the holidays, click and collect, deliveries and returns for every store in the UK"
COUNT = 20


def shop_data():
    """The demo shop's data with the en-GB more menu made long."""
    folder = tempfile.mkdtemp(prefix="zelk-more-menu-")
    data = os.path.join(folder, "data")
    shutil.copytree(SOURCE_DATA, data)
    path = os.path.join(data, "texts.json")
    with open(path, encoding="utf-8") as texts:
        document = json.load(texts)
    items = document["en-GB"]["moreItems"]
    template = items[0]
    made = [dict(template, slug=f"entry-{n}", title=f"Entry {n}") for n in range(len(items), COUNT)]
    document["en-GB"]["moreItems"] = [dict(template, title=LONG_TITLE)] + items[1:] + made
    document["en-GB"]["moreItems"] = document["en-GB"]["moreItems"][:COUNT]
    with open(path, "w", encoding="utf-8") as texts:
        json.dump(document, texts, ensure_ascii=False)
    return folder, data


def check_fits(session, titles, shot):
    """The menu just opened: the long entry and "Cancel" lie inside the window, the long one on at most two
    lines, and Tab scrolls the list until its last entry lies inside the window too. shot(label) takes the
    screenshots of both states."""
    long_entry = session.find(role="push button", name=LONG_TITLE, what="the long entry, named in full")
    cancel = session.find(role="push button", name="Cancel")
    shot("1-long-menu")
    # Inside the window and not covered or scrolled away: a click on it would reach it.
    for what, node in (("the long entry", long_entry), ("Cancel", cancel)):
        problem = focus.unreachable(session, node)
        if problem:
            raise zelkui.UiTestFailure(f"{what} cannot be clicked: {problem}")
    x, y, width, height = session.extents(long_entry)
    if height > 80:
        raise zelkui.UiTestFailure(f"the long entry takes {height} px, more than two lines")

    # The last entry is reached by scrolling: Tab moves the focus down the list into view.
    last = titles[-1]
    session.move_pointer(195, 100)
    zelkui.wait_until(f"the last entry {last!r} in view inside the window",
                      lambda: (session.press_key("Tab") or True) and
                      not focus.unreachable(session, session.find(role="push button", name=last)), timeout=30)
    shot("2-last-entry")


def test():
    folder, data = shop_data()
    try:
        with zelkui.Session("more_menu", shop_args=["--data", data]) as session:
            settings = session.settings()["en-GB"]
            more = settings["menu"][0]["more"]
            titles = [item["title"] for item in more["items"]]
            if len(titles) != COUNT or LONG_TITLE not in titles:
                raise zelkui.UiTestFailure(f"the shop gives {len(titles)} entries: {titles}")
            session.wait_for_page_loaded()

            session.press(more["title"])
            check_fits(session, titles, session.screenshot)
            session.press("Cancel")
            session.gone(role="push button", name="Cancel", what="Cancel to close the menu")

            session.press(more["title"])
            session.find(role="push button", name="Cancel")
            session.move_pointer(195, 100)
            session.press_key("Escape")
            session.gone(role="push button", name="Cancel", what="Escape to close the menu")

            session.press(more["title"])
            session.find(role="push button", name="Cancel")
            # Beside the sheet: the veil at the top of the window, above the sheet's entries.
            session.click_at(195, 20)
            session.gone(role="push button", name="Cancel", what="a tap beside the sheet to close the menu")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    zelkui.run(test)
