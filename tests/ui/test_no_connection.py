"""Connectivity: while a page loads the window takes no clicks; with the shop's pages down a bar press shows
the no-connection view in the locale's words; once the pages are back, "Try again" brings the start page
back. A first start without the settings document shows the no-connection view, and "Try again" fetches the
settings and opens the shop once it answers."""

import time

import zelkui


def click_button(session, name):
    """A real pointer click on a control, as a user makes it (an AT-SPI action would pass any overlay)."""
    x, y, width, height = session.extents(session.find(role="push button", name=name))
    session.click_at(x + width // 2, y + height // 2)


def test():
    with zelkui.Session("no_connection", lang="en_GB.UTF-8") as session:
        settings = session.settings()["en-GB"]
        heading, text = settings["errorNetworkHeading"], settings["errorNetworkParagraph"]
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB")
        session.wait_for_page_loaded()
        if session.find_all(name="Try again"):
            raise zelkui.UiTestFailure("the no-connection view is shown while the shop answers")
        menu = settings["menu"][0]

        # A slow page: the progress overlay swallows a second press made while the first page loads.
        session.control("delay?ms=1500")
        seen = len(session.requests())
        click_button(session, menu["products"]["title"])
        session.find(name="Loading", what="the progress overlay")
        click_button(session, menu["catalogue"]["title"])
        session.wait_for_request("the products page", lambda r: r.target == "/en-GB/products", after=seen)
        session.screenshot("1-loading")
        session.wait_for_page_loaded()
        time.sleep(0.5)
        blocked = [r for r in session.requests()[seen:] if r.target == "/en-GB/catalogue"]
        if blocked:
            raise zelkui.UiTestFailure(f"a press went through the progress overlay: {blocked}")
        session.control("delay?ms=0")

        session.control("pages-down")
        seen = len(session.requests())
        session.press(menu["basket"]["title"])
        session.wait_for_request("the basket page request", lambda r: r.target == "/en-GB/basket", after=seen)
        session.find(role="label", name=heading, what="the no-connection heading")
        session.find(role="label", name=text, what="the no-connection text")
        session.find(role="push button", name="Try again")
        session.gone(name="Shop page", what="the web view to give way")
        session.screenshot("2-no-connection")

        session.control("pages-up")
        seen = len(session.requests())
        session.press("Try again")
        session.wait_for_request("the start page again", lambda r: r.target == "/en-GB", after=seen)
        session.gone(role="label", name=heading, what="the no-connection view to go")
        session.find(name="Shop page", what="the web view back")
        session.wait_for_page_loaded()
        session.screenshot("3-page-back")

    with zelkui.Session("no_connection", lang="en_GB.UTF-8", shop_args=["--drop", "/appsettings.json"],
                        subfolder="first-start") as session:
        session.wait_for_request("the settings document", lambda r: r.target == "/appsettings.json")
        session.find(role="push button", name="Try again")
        session.screenshot("1-without-settings")
        seen = len(session.requests())
        session.press("Try again")
        session.wait_for_request("the settings again", lambda r: r.target == "/appsettings.json", after=seen)
        time.sleep(0.5)
        if any(r.target == "/en-GB" for r in session.requests()):
            raise zelkui.UiTestFailure("a start page was loaded without settings")
        session.find(role="push button", name="Try again", what="the no-connection view to stay")

        session.control("reset")
        seen = len(session.requests())
        session.press("Try again")
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB", after=seen)
        session.find(name="Shop page", what="the web view")
        session.wait_for_page_loaded()
        settings = session.settings()["en-GB"]
        session.find(role="push button", name=settings["menu"][0]["products"]["title"], what="the bar's labels")
        session.screenshot("2-shop-after-try-again")


if __name__ == "__main__":
    zelkui.run(test)
