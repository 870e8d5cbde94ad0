# SPDX-License-Identifier: GPL-3.0-or-later
"""What a shopper looks for in the store locator: the list of the nearest stores with their distance and
opening status, searched by name or town and leading to a store's details; the status, the telephone and
the directions there (the directions handed to the desktop); "centre on me". The position is a fixed one
in Croydon (ZELK_LOCATION); the tiles come from a closed port on 127.0.0.1."""

import os
import re

import zelkui

USER_POSITION = "51.3763,-0.0983"
CLOSEST = "Zelk London Croydon"
SEARCHED = "Zelk London Wembley"
STATUS = re.compile(r"(Open now · closes \d\d:\d\d|Closed · opens( \w{3})? \d\d:\d\d)")


def row_named(session, title, what):
    return session.find(role="list item", name=lambda n: n.startswith(title + ", "), what=what)


def test():
    env = {"ZELK_LOCATION": USER_POSITION, "ZELK_TILE_URL": "http://127.0.0.1:9/{z}/{x}/{y}.png"}
    with zelkui.Session("store_finder", env=env) as session:
        settings = session.settings()["en-GB"]
        bar = settings["menu"][0]
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB")
        session.wait_for_page_loaded()
        session.press(bar["stores"]["title"])

        # The closest store heads the list, a few metres away, with its status for this moment.
        closest = row_named(session, CLOSEST, "the closest store in the list")
        if not re.search(r", \d+ m, ", closest.name) or not STATUS.search(closest.name):
            raise zelkui.UiTestFailure(f"the closest store's row reads {closest.name!r}")
        rows = session.find_all("list item", lambda n: n.startswith("Zelk "))
        if rows[0].name != closest.name:
            raise zelkui.UiTestFailure(f"the list starts with {rows[0].name!r}")
        session.find(role="push button", name="Centre on me", what="the centre-on-me button")
        # No tiles (their port is closed): the map says so, and the pins are still there.
        session.find(role="label", name=lambda n: n.startswith("The background map is unavailable"),
                     what="the notice that the background map is unavailable")
        session.find(role="push button", name=CLOSEST, what="the closest store's pin without tiles")
        session.screenshot("1-nearest")

        # Searched by town: only the stores there.
        search = session.find(role="entry", name="Search stores", what="the store search field")
        session.set_text(search, "wembley")
        zelkui.wait_until("the list to show the stores of Wembley only", lambda: [
            row.name.split(",")[0] for row in session.find_all("list item", lambda n: n.startswith("Zelk "))] == [
            SEARCHED])
        session.screenshot("2-searched")

        row = row_named(session, SEARCHED, "the searched store's row")
        x, y, width, height = session.extents(row)
        session.click_at(x + width / 2, y + height / 2)
        session.find(role="label", name=SEARCHED, what="the searched store's details")
        session.find(role="push button", name="Call 020 7946 0230", what="the call button")
        if not session.find_all("label", lambda n: bool(STATUS.fullmatch(n))):
            raise zelkui.UiTestFailure("the details show no opening status")
        session.screenshot("3-details")

        # Directions go to the desktop's map application (there is none on the test machine).
        session.press("Directions")
        log = os.path.join(session.output, "app-output.log")
        zelkui.wait_until("the directions to be handed to the desktop",
                          lambda: "geo:51.556010,-0.279620" in open(log, encoding="utf-8").read())

        session.press_key("Escape")
        session.press("Centre on me")
        session.find(role="push button", name=CLOSEST, what="the closest store's pin after centring on the user")
        session.screenshot("4-centred")


if __name__ == "__main__":
    zelkui.run(test)
