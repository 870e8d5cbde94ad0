# SPDX-License-Identifier: GPL-3.0-or-later
"""Connectivity: while a page loads the window takes no clicks; with the shop's pages down a bar press shows
the no-connection view in the locale's words; once the pages are back, "Try again" brings the start page
back. A first start without the settings document shows the no-connection view, and "Try again" fetches the
settings and opens the shop once it answers."""

import zelkui


def test():
    with zelkui.Session("no_connection", lang="en_GB.UTF-8") as session:
        settings = session.settings()["en-GB"]
        heading, text = settings["errorNetworkHeading"], settings["errorNetworkParagraph"]
        session.wait_for_page("/en-GB")
        if session.find_all(name="Try again"):
            raise zelkui.UiTestFailure("the no-connection view is shown while the shop answers")
        menu = settings["menu"][0]

        # A page that is held back: its load runs for as long as the test needs, and the progress overlay
        # must swallow a second press made meanwhile.
        session.control("delay?ms=600000")
        seen = session.mark()
        session.click_button(menu["products"]["title"])
        session.wait_for_request("the products page", lambda r: r.target == "/en-GB/products", after=seen)
        session.find(name="Loading", what="the progress overlay")
        session.screenshot("1-loading")
        session.click_button(menu["catalogue"]["title"])
        # Ended by the reset: every held answer goes out at once.
        session.control("reset")
        session.wait_for_page("/en-GB/products")
        # Had the catalogue press gone through, its load would have begun before this one.
        seen_basket = session.mark()
        session.press(menu["basket"]["title"])
        session.wait_for_request("the basket page", lambda r: r.target == "/en-GB/basket", after=seen_basket)
        blocked = [r for r in session.requests()[seen:] if r.target == "/en-GB/catalogue"]
        if blocked:
            raise zelkui.UiTestFailure(f"a press went through the progress overlay: {blocked}")
        session.wait_for_page("/en-GB/basket")

        session.control("pages-down")
        seen = session.mark()
        session.press(menu["catalogue"]["title"])
        session.wait_for_request("the catalogue page request", lambda r: r.target == "/en-GB/catalogue", after=seen)
        session.find(role="label", name=heading, what="the no-connection heading")
        session.find(role="label", name=text, what="the no-connection text")
        session.find(role="push button", name="Try again")
        session.gone(name="Shop page", what="the web view to give way")
        session.screenshot("2-no-connection")

        session.control("pages-up")
        seen = session.mark()
        session.press("Try again")
        session.wait_for_request("the start page again", lambda r: r.target == "/en-GB", after=seen)
        session.gone(role="label", name=heading, what="the no-connection view to go")
        session.find(name="Shop page", what="the web view back")
        session.wait_for_page("/en-GB")
        session.screenshot("3-page-back")

    with zelkui.Session("no_connection", lang="en_GB.UTF-8", shop_args=["--drop", "/appsettings.json"],
                        subfolder="first-start") as session:
        session.wait_for_request("the settings document", lambda r: r.target == "/appsettings.json")
        session.find(role="push button", name="Try again")
        session.screenshot("1-without-settings")
        seen = session.mark()
        session.press("Try again")
        session.wait_for_request("the settings again", lambda r: r.target == "/appsettings.json", after=seen)
        session.find(role="push button", name="Try again", what="the no-connection view to stay")

        session.control("reset")
        seen = session.mark()
        session.press("Try again")
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB", after=seen)
        # Only the settings that arrived may open the shop: no start page before the last settings request.
        requests = session.requests()
        last_settings = max(i for i, r in enumerate(requests) if r.target == "/appsettings.json")
        early = [r for r in requests[:last_settings] if r.target == "/en-GB"]
        if early:
            raise zelkui.UiTestFailure(f"a start page was loaded without settings: {early}")
        session.find(name="Shop page", what="the web view")
        session.wait_for_page("/en-GB")
        settings = session.settings()["en-GB"]
        session.find(role="push button", name=settings["menu"][0]["products"]["title"], what="the bar's labels")
        session.screenshot("2-shop-after-try-again")


if __name__ == "__main__":
    zelkui.run(test)
