# SPDX-License-Identifier: GPL-3.0-or-later
"""One language: on an English desktop, a shop switched to Swedish (its "currentLocale" cookie) turns the
app's own texts Swedish too, in the same moment as the shop's labels ("Try again", the web view's name, the
logo's name, the basket's count), and back to English with the shop."""

import zelkui

SWEDISH = {"Try again": "Försök igen", "Shop page": "Butikssida", "Home": "Startsida"}


def test():
    with zelkui.Session("one_language", lang="en_GB.UTF-8") as session:
        settings = session.settings()
        session.wait_for_page("/en-GB")
        session.find(role="push button", name="Home", what="the logo in English")

        session.set_cookie("currentLocale", "sv-SE")
        session.set_cookie("basketCount", "3")
        seen = session.mark()
        session.press(settings["en-GB"]["menu"][0]["products"]["title"])
        session.wait_for_request("the products page", lambda r: r.target == "/en-GB/products", after=seen)
        swedish_basket = settings["sv-SE"]["menu"][0]["basket"]["title"]
        basket = session.find(name=lambda n: n and n.startswith(swedish_basket + ","), what="the Swedish basket")
        if "3" not in basket.name or "items" in basket.name:
            raise zelkui.UiTestFailure(f"the basket's count is not in Swedish: {basket.name!r}")
        session.find(role="push button", name=SWEDISH["Home"], what="the logo's name in Swedish")
        session.find(name=SWEDISH["Shop page"], what="the web view's name in Swedish")

        session.control("pages-down")
        session.press(settings["sv-SE"]["menu"][0]["catalogue"]["title"])
        session.find(role="push button", name=SWEDISH["Try again"], what="Try again in Swedish")
        session.screenshot("swedish-no-connection")
        if session.find_all(role="push button", name="Try again"):
            raise zelkui.UiTestFailure("the English Try again is still there")
        session.control("pages-up")

        # Back to English with the shop.
        session.set_cookie("currentLocale", "en-GB")
        seen = session.mark()
        session.press(SWEDISH["Try again"])
        session.wait_for_request("a page", lambda r: r.is_page(), after=seen)
        session.find(role="push button", name="Home", what="the logo in English again")


if __name__ == "__main__":
    zelkui.run(test)
