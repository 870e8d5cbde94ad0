# SPDX-License-Identifier: GPL-3.0-or-later
"""The store map across the date line: a user on Adak Island (179.5 degrees east) and the closest store in
Unalaska (166.5 degrees west) are both on the screen once the map has fitted them, the short way round."""

import json
import os
import shutil
import tempfile

import zelkui
from test_store_map_view import settled

SOURCE_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demoshop", "data")
USER_POSITION = "51.88,179.5"
STORE = "Zelk Unalaska"


def shop_data():
    """The demo shop's data with one store, in Unalaska."""
    folder = tempfile.mkdtemp(prefix="zelk-date-line-")
    data = os.path.join(folder, "data")
    shutil.copytree(SOURCE_DATA, data)
    path = os.path.join(data, "stores.json")
    with open(path, encoding="utf-8") as stores:
        document = json.load(stores)
    template = document["stores"][0]
    document["stores"] = [dict(template, name=STORE, address=["Airport Beach Road 1", "Unalaska, AK 99685"],
                               lat=53.9, lon=-166.5)]
    with open(path, "w", encoding="utf-8") as stores:
        json.dump(document, stores, ensure_ascii=False)
    return folder, data


def inside(box, area):
    x, y, width, height = box
    left, top, area_width, area_height = area
    return x >= left and y >= top and x + width <= left + area_width and y + height <= top + area_height


def test():
    folder, data = shop_data()
    env = {"ZELK_LOCATION": USER_POSITION, "ZELK_TILE_URL": "{shop}/tiles/{z}/{x}/{y}.png"}
    try:
        with zelkui.Session("store_map_date_line", env=env, shop_args=["--data", data]) as session:
            bar = session.settings()["en-GB"]["menu"][0]
            session.wait_for_page_loaded()
            session.press(bar["stores"]["title"])
            session.find(role="push button", name=STORE, what="the Unalaska pin")
            pin = settled(session, "push button", STORE)
            user = settled(session, None, "Your position")
            area = session.extents(session.find(name="Store map", what="the map"))
            session.screenshot("fitted")
            print(f"map {area}, pin {pin}, position {user}")
            for what, box in (("the store's pin", pin), ("the user's position", user)):
                if not inside(box, area):
                    raise zelkui.UiTestFailure(f"{what} at {box} is not inside the map at {area}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    zelkui.run(test)
