"""Launch: the settings request comes first; it and the start page carry the app's user agent and announce
gzip alone; the bar speaks the device's language; the bar and the more menu load their pages."""

import os
import re

import zelkui


def test():
    with zelkui.Session("launch", lang="sv_SE.UTF-8") as session:
        settings = session.settings()["sv-SE"]
        menu = settings["menu"][0]
        start = session.wait_for_request("the start page", lambda r: r.target == "/sv-SE")
        session.wait_for_page_loaded()
        session.screenshot("1-start-page-sv-SE")

        requests = session.requests()
        first = requests[0]
        if first.target != "/appsettings.json":
            raise zelkui.UiTestFailure(f"the first request was {first}, not the settings")
        name = os.environ.get("ZELK_APP_NAME", "Zelk")
        version = os.environ.get("ZELK_APP_VERSION", "2.0 rv:2.0.1")
        expected = re.compile(r"Zelk App, Mozilla/5\.0 " + re.escape(name) + " " + re.escape(version) +
                              r" \([^;]+; [^;]+ [^;]+; sv_SE\) like AppleWebKit")
        if not expected.fullmatch(first.user_agent or ""):
            raise zelkui.UiTestFailure(f"the settings request's user agent is {first.user_agent!r}")
        # The log escapes every byte outside printable ASCII, so equal lines mean equal bytes.
        if start.user_agent != first.user_agent:
            raise zelkui.UiTestFailure(
                f"the page's user agent {start.user_agent!r} differs from the app's {first.user_agent!r}")
        for request in (first, start):
            if request.accept_encoding != "gzip":
                raise zelkui.UiTestFailure(f"{request.target} announced {request.accept_encoding!r}, not gzip")

        labels = [menu[key]["title"] for key in ("products", "stores", "basket", "catalogue", "more")]
        for label in labels:
            session.find(role="push button", name=label, what=f"the bar button {label!r}")
            session.find(role="label", name=label, what=f"the bar label {label!r}")

        seen = len(session.requests())
        session.press(menu["products"]["title"])
        session.wait_for_request("the products page", lambda r: r.target == "/sv-SE/products", after=seen)
        session.wait_for_page_loaded()
        session.screenshot("2-products")

        # The more menu: the locale's items and "Cancel", rising from the bottom; an item loads its page.
        session.press(menu["more"]["title"])
        items = [item["title"] for item in menu["more"]["items"]]
        for title in items + ["Cancel"]:
            session.find(role="push button", name=title, what=f"the more menu's {title!r}")
        session.screenshot("3-more-menu")
        seen = len(session.requests())
        session.press(items[0])
        path = "/sv-SE/" + menu["more"]["items"][0]["url"].split("/sv-SE/", 1)[1]
        session.wait_for_request(f"the page {path}", lambda r: r.target == path, after=seen)
        session.gone(role="push button", name="Cancel", what="the more menu to close")
        session.wait_for_page_loaded()
        session.screenshot("4-more-menu-page")


if __name__ == "__main__":
    zelkui.run(test)
