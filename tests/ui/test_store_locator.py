# SPDX-License-Identifier: GPL-3.0-or-later
"""The store locator: "Find stores" downloads the store directory and shows every store as a pin, zoomed to
the store closest to the user (the position comes from ZELK_LOCATION); a pin's callout leads to the store's
details; back returns to the map; the map's own bar hands its press to the browser screen and closes the
store locator."""

import os

import zelkui

# A little south-east of the Kungens Kurva store, the closest of the demo stores.
USER_POSITION = "59.27,17.92"
STORE = "Zelk Stockholm Kungens Kurva"
# What the demo directory gives for that store.
ADDRESS = "Ekgårdsvägen 14\n141 75 Kungens Kurva"
TELEPHONE = "08-555 401 20"
DAYS = "Mon-Fri\nSat\nSun"
HOURS = "7-20\n9-18\n10-17"
HOLIDAY_FIRST_LINE = "Christmas Eve 24 Dec, Closed"


def read_text(session, node):
    """The whole text of a text view (its accessible text, which the tree listing does not give)."""
    text = session.text(node)
    if text is None:
        raise zelkui.UiTestFailure(f"could not read the text of {node}")
    return text


def text_of(session, name):
    return read_text(session, session.find(role="text", name=name, what=f"the text view {name!r}"))


def test():
    os.environ["ZELK_LOCATION"] = USER_POSITION
    with zelkui.Session("store_locator") as session:
        settings = session.settings()["en-GB"]
        bar = settings["menu"][0]
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB")
        session.wait_for_page_loaded()

        seen = len(session.requests())
        session.press(bar["stores"]["title"])
        directory = "/" + settings["urlStoreLocator"].split("/", 3)[3]
        session.wait_for_request("the store directory", lambda r: r.target == directory, after=seen)
        session.find(role="push button", name=STORE, what="the pin of the closest store")
        # The map screen's bar has the browser screen's labels: each name is there twice, or once where the
        # map is a navigation page that takes the covered browser screen out of the tree.
        shown = 1 if zelkui.NAVIGATION_PAGES else 2
        for key in ("products", "stores", "basket", "catalogue", "more"):
            zelkui.wait_until(f"the map screen's {key} button",
                              lambda: len(session.find_all("push button", bar[key]["title"])) == shown)
        session.gone(name=session.own_text("Loading"), what="the store directory to load")

        # Zoomed to the closest store and the user: the pin lies well inside the map, near its middle.
        map_x, map_y, map_width, map_height = session.extents(session.find(name="Store map"))

        def pin_near_middle():
            x, y, width, height = session.extents(session.find(role="push button", name=STORE))
            tip_x, tip_y = x + width / 2, y + height / 2
            inside = (map_x + map_width * 0.2 < tip_x < map_x + map_width * 0.8 and
                      map_y + map_height * 0.2 < tip_y < map_y + map_height * 0.8)
            return (x, y, width, height) if inside else None
        x, y, width, height = zelkui.wait_until("the map to zoom to the closest store", pin_near_middle)
        session.find(name="Your position", what="the user's position marker")
        session.screenshot("1-map")

        # A click on the pin's head opens its callout.
        session.click_at(x + width / 2, y + height / 4)
        details = f"Details of {STORE}"
        session.find(role="push button", name=details, what="the callout's detail button")
        session.screenshot("2-callout")
        session.press(details)

        if text_of(session, "Address") != ADDRESS:
            raise zelkui.UiTestFailure(f"the address reads {text_of(session, 'Address')!r}")
        if text_of(session, settings["labelStorePhone"]) != TELEPHONE:
            raise zelkui.UiTestFailure("the telephone field does not show the store's number")
        days, hours = text_of(session, "Opening days"), text_of(session, "Opening hours")
        if (days, hours) != (DAYS, HOURS):
            raise zelkui.UiTestFailure(f"the opening hours read {days!r} beside {hours!r}")
        holiday = text_of(session, settings["labelHolidayHours"])
        if holiday.split("\n")[0] != HOLIDAY_FIRST_LINE:
            raise zelkui.UiTestFailure(f"the holiday hours read {holiday!r}")
        session.find(name=STORE, role="label", what="the store's name")
        session.screenshot("3-detail")

        # Escape works as the back button does.
        session.press_key("Escape")
        session.gone(role="text", name="Address", what="the detail screen to close")
        session.find(role="push button", name=STORE, what="the pins again after back")
        session.screenshot("4-back-on-map")

        # With a callout open, one click on the bar acts at once.
        x, y, width, height = session.extents(session.find(role="push button", name=STORE))
        session.click_at(x + width / 2, y + height / 4)
        session.find(role="push button", name=details, what="the callout open again")
        seen = len(session.requests())
        bx, by, bwidth, bheight = session.extents(session.find_all("push button", bar["products"]["title"])[-1])
        session.click_at(bx + bwidth / 2, by + bheight / 2)
        products = "/" + bar["products"]["url"].split("/", 3)[3]
        session.wait_for_request("the products page", lambda r: r.target == products, after=seen)
        session.gone(role="push button", name=STORE, what="the store locator to close")
        zelkui.wait_until("one bar again", lambda: len(session.find_all("push button", bar["products"]["title"])) == 1)
        session.wait_for_page_loaded()
        session.screenshot("5-products")

        # Each opening is a new map screen that downloads the directory again.
        seen = len(session.requests())
        session.press(bar["stores"]["title"])
        session.wait_for_request("the store directory again", lambda r: r.target == directory, after=seen)
        session.find(role="push button", name=STORE, what="the pins on the second opening")

        # Escape with nothing open on the map leaves the store locator.
        session.gone(name=session.own_text("Loading"), what="the store directory to load again")
        session.press_key("Escape")
        session.gone(role="push button", name=STORE, what="the store locator to close on Escape")
        zelkui.wait_until("one bar after Escape",
                          lambda: len(session.find_all("push button", bar["products"]["title"])) == 1)


if __name__ == "__main__":
    zelkui.run(test)
