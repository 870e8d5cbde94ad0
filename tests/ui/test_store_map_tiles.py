# SPDX-License-Identifier: GPL-3.0-or-later
"""The store map's background as a user sees it. With the demo shop's own tiles (flat squares in two pale
colours) the map is covered with them and says nothing about missing tiles; with the tiles' port closed it
says that the background map is unavailable, and no tile is drawn. The position is in Visby, beside its
store, whose row in the list shows its opening status."""

import re

import zelkui
from test_screens import pixbuf

USER_POSITION = "57.6409,18.10"
STORE = "Zelk Visby"
# The demo shop's tile colours (RGB), the checkerboard's two squares.
TILE_COLOURS = ((0xd4, 0xe6, 0xc3), (0xc3, 0xd8, 0xea))
NOTICE = "The background map is unavailable"
# Swedish hours with Swedish holiday lines (a Midsummer Eve among them, without a date): a status on any day.
STATUS = re.compile(r"(Open now · closes \d\d:\d\d|Closed · opens( \w{3})? \d\d:\d\d)")


def tile_share(path, box):
    """The share of the box's pixels that have one of the tiles' colours."""
    picture = pixbuf(path)
    pixels, stride, channels = picture.get_pixels(), picture.get_rowstride(), picture.get_n_channels()
    x, y, width, height = (int(v) for v in box)
    right, bottom = min(x + width, picture.get_width()), min(y + height, picture.get_height())
    matching = total = 0
    for row in range(max(0, y), bottom, 2):
        for column in range(max(0, x), right, 2):
            at = row * stride + column * channels
            pixel = pixels[at:at + 3]
            total += 1
            if any(all(abs(pixel[i] - colour[i]) <= 3 for i in range(3)) for colour in TILE_COLOURS):
                matching += 1
    return matching / total if total else 0


def open_map(session):
    bar = session.settings()["en-GB"]["menu"][0]
    session.wait_for_request("the start page", lambda r: r.target == "/en-GB")
    session.wait_for_page_loaded()
    session.press(bar["stores"]["title"])
    session.find(role="push button", name=STORE, what="the Visby pin")
    return session.extents(session.find(name="Store map", what="the map"))


def served(style):
    env = {"ZELK_LOCATION": USER_POSITION, "ZELK_TILE_URL": "{shop}/tiles/{z}/{x}/{y}.png"}
    with zelkui.Session("store_map_tiles", style=style, env=env, subfolder=f"served-{style}") as session:
        box = open_map(session)
        shot = {}

        def covered():
            shot["path"] = session.screenshot("map")
            shot["share"] = tile_share(shot["path"], box)
            # Pins, the position and the attribution cover a little of it.
            return shot["share"] >= 0.6
        zelkui.wait_until("the tiles on the map", covered)
        print(f"{style}: {shot['share']:.0%} of the map shows the served tiles")
        if not any(r.target.startswith("/tiles/") for r in session.requests()):
            raise zelkui.UiTestFailure("the shop served no tile")
        row = session.find(role="list item", name=lambda n: n.startswith(STORE + ", "), what="the Visby row")
        if not STATUS.search(row.name):
            raise zelkui.UiTestFailure(f"the Visby row reads {row.name!r}, without its opening status")
        if session.find_all("label", lambda n: n.startswith(NOTICE)):
            raise zelkui.UiTestFailure("the map says its background is unavailable while its tiles are drawn")


def closed_port():
    env = {"ZELK_LOCATION": USER_POSITION, "ZELK_TILE_URL": "http://127.0.0.1:9/{z}/{x}/{y}.png"}
    with zelkui.Session("store_map_tiles", env=env, subfolder="closed") as session:
        box = open_map(session)
        session.find(role="label", name=lambda n: n.startswith(NOTICE), what="the notice that the background map is unavailable")
        share = tile_share(session.screenshot("map"), box)
        if share > 0.05:
            raise zelkui.UiTestFailure(f"{share:.0%} of the map has the tiles' colours without any tile")


def test():
    for style in ("light", "dark"):
        served(style)
    closed_port()


if __name__ == "__main__":
    zelkui.run(test)
