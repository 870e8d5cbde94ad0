"""The site's cookies drive the bar: "Add to basket" on a page shows the badge with the count at once, and
the page's locale switcher relabels the bar in the new language."""

import time

import zelkui

ADD_TO_BASKET_BLUE = (11, 92, 171)  # the demo shop's "Add to basket" buttons


def test():
    with zelkui.Session("basket_and_locale", lang="en_GB.UTF-8") as session:
        settings = session.settings()
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB")
        session.wait_for_page_loaded()
        if session.find_all(name=lambda n: n.startswith("Basket,")):
            raise zelkui.UiTestFailure("a badge is shown before anything was added")
        session.screenshot("1-start-page")

        button = zelkui.wait_until("an \"Add to basket\" button on the page",
                                   lambda: session.find_colour_in_page(ADD_TO_BASKET_BLUE))
        clicked = time.monotonic()
        session.click_at(*button)
        # The count is part of the basket button's name, as the settings caption it.
        session.find(role="push button", name="Basket, 1 item", what="the basket button with 1", timeout=5)
        elapsed = time.monotonic() - clicked
        session.screenshot("2-badge-1")
        if elapsed > 1.0:
            raise zelkui.UiTestFailure(f"the badge took {elapsed:.2f} s to show the count")

        # The locale switcher ends every page. On a more-menu page only the switcher's links follow the
        # heading, so from a click on the heading the keyboard reaches Finland in Finnish with three Tabs:
        # Sweden, Finland in Swedish, Finland in Finnish.
        more = settings["en-GB"]["menu"][0]["more"]
        session.press(more["title"])
        seen = len(session.requests())
        session.press(more["items"][0]["title"])
        path = "/en-GB/" + more["items"][0]["url"].split("/en-GB/", 1)[1]
        session.wait_for_request(f"the page {path}", lambda r: r.target == path, after=seen)
        session.wait_for_page_loaded()
        x, y, width, height = session.web_view_extents()
        session.click_at(x + 100, y + 100)
        seen = len(session.requests())
        session.press_key("Tab", times=3)
        session.press_key("Return")
        session.wait_for_request("the Finnish start page", lambda r: r.target == "/fi-FI", after=seen)

        finnish = settings["fi-FI"]["menu"][0]
        for key in ("products", "stores", "catalogue", "more"):
            session.find(role="push button", name=finnish[key]["title"], what=f"the Finnish {key} label")
        session.wait_for_page_loaded()
        session.screenshot("3-fi-FI")
        # The badge keeps the basket: the count did not change with the language, and the button's name
        # takes the Finnish caption.
        session.find(role="push button", name=finnish["basket"]["title"] + ", 1 item",
                     what="the Finnish basket button with 1")


if __name__ == "__main__":
    zelkui.run(test)
