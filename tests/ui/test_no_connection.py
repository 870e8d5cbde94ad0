# SPDX-License-Identifier: GPL-3.0-or-later
"""Connectivity: while a page loads the window takes no clicks; with the shop's pages down a bar press shows
the no-connection view in the locale's words; once the pages are back, "Try again" brings
back the page that failed. A first start without the settings document shows the no-connection view, and "Try again" fetches the
settings and opens the shop once it answers. A start page on a port that WebKit blocks gives the
no-connection view and the log line, not a blank window."""

import http.server
import json
import os
import threading
import urllib.request

import zelkui


class BlockedPortSettings:
    """The demo shop's settings with every start page on port 6000 (X11's, which WebKit never loads)."""

    def __init__(self):
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with urllib.request.urlopen(service.shop_url + "/appsettings.json", timeout=5) as answer:
                    document = json.loads(answer.read().decode("utf-8"))
                for locale in document.values():
                    locale["urlHost"] = "http://127.0.0.1:6000/start"
                body = json.dumps(document).encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "application/json; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, shop_url):
        self.shop_url = shop_url
        return f"http://127.0.0.1:{self.server.server_address[1]}/appsettings.json"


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
        session.wait_for_request("the page that failed again", lambda r: r.target == "/en-GB/catalogue", after=seen)
        session.gone(role="label", name=heading, what="the no-connection view to go")
        session.find(name="Shop page", what="the web view back")
        session.wait_for_page("/en-GB/catalogue")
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

    blocked = BlockedPortSettings()
    with zelkui.Session("no_connection", settings_url=blocked.url, subfolder="blocked-port") as session:
        session.find(role="push button", name="Try again", what="the no-connection view")
        session.gone(name="Loading", what="the progress overlay to go")
        def logged():
            session.app_output.flush()
            with open(os.path.join(session.output, "app-output.log"), encoding="utf-8", errors="replace") as log:
                return "loading page failed. error: " in log.read()
        zelkui.wait_until("the log line of the refused start page", logged)
        session.screenshot("1-blocked-port")
    blocked.server.shutdown()


if __name__ == "__main__":
    zelkui.run(test)
