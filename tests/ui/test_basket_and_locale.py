# SPDX-License-Identifier: GPL-3.0-or-later
"""The site's cookies drive the bar: "Add to basket" on a page shows the badge with the count at once, a
basket count the shop sets with Set-Cookie shows as well, and the page's locale switcher relabels the bar in
the new language."""

import time

import zelkui


def test():
    with zelkui.Session("basket_and_locale", lang="en_GB.UTF-8") as session:
        settings = session.settings()
        session.wait_for_page("/en-GB")
        if session.find_all(name=lambda n: n.startswith("Basket,")):
            raise zelkui.UiTestFailure("a badge is shown before anything was added")
        session.screenshot("1-start-page")

        # The page's script writes the cookie; the badge follows within a moment.
        button = session.element_box(lambda element: element.startswith("add-"))
        clicked = time.monotonic()
        session.click_at(button[0] + button[2] / 2, button[1] + button[3] / 2)
        # The count is part of the basket button's name, as the settings caption it.
        seen = session.find_timed(role="push button", name="Basket, 1 item", what="the basket button with 1",
                                  timeout=zelkui.scaled(5))[1]
        elapsed = seen - clicked
        session.screenshot("2-badge-1")
        if elapsed > zelkui.scaled(1.0, since=clicked):
            raise zelkui.UiTestFailure(f"the badge took {elapsed:.2f} s to show the count")

        # A count the shop sets in a response's Set-Cookie header reaches the badge too.
        menu = settings["en-GB"]["menu"][0]
        session.set_cookie("basketCount", "3")
        seen = session.mark()
        session.press(lambda name: name.startswith(menu["basket"]["title"] + ","))
        session.wait_for_request("the basket page", lambda r: r.target == "/en-GB/basket", after=seen)
        session.find(role="push button", name="Basket, 3 items", what="the basket button with the shop's count")
        session.wait_for_page("/en-GB/basket")

        # The locale switcher ends every page: on a more-menu page it is in view.
        more = menu["more"]
        session.press(more["title"])
        seen = session.mark()
        session.press(more["items"][0]["title"])
        path = "/en-GB/" + more["items"][0]["url"].split("/en-GB/", 1)[1]
        session.wait_for_request(f"the page {path}", lambda r: r.target == path, after=seen)
        session.wait_for_page(path)
        seen = session.mark()
        session.click_element("locale-fi-FI", path)
        session.wait_for_request("the Finnish start page", lambda r: r.target == "/fi-FI", after=seen)

        finnish = settings["fi-FI"]["menu"][0]
        for key in ("products", "stores", "catalogue", "more"):
            session.find(role="push button", name=finnish[key]["title"], what=f"the Finnish {key} label")
        session.wait_for_page("/fi-FI")
        session.screenshot("3-fi-FI")
        # The badge keeps the basket: the count did not change with the language, and the button's name
        # takes the Finnish caption and the count's Finnish form.
        session.find(role="push button", name=finnish["basket"]["title"] + ", 3 tuotetta",
                     what="the Finnish basket button with 3")


if __name__ == "__main__":
    zelkui.run(test)
