# SPDX-License-Identifier: GPL-3.0-or-later
"""Launch: the settings request comes first; it and the start page carry the app's user agent and announce
gzip alone; the bar speaks the device's language; the bar and the more menu load their pages. With a settings
service that answers late, the window is there at once behind the progress overlay, and the browser screen
is set up once the answer has come."""

import http.server
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import zelkui

# The app gives up on a request that receives nothing for 10 s; the held answer goes out before that.
SETTINGS_HOLD_LIMIT = 8.0
WINDOW_LIMIT = 2.0


class SlowSettingsService:
    """A settings service on 127.0.0.1 that holds its answer (the demo shop's document) until the test
    releases it, SETTINGS_HOLD_LIMIT seconds after the request at the latest, and notes when the request came
    and when the answer went."""

    def __init__(self):
        self.shop_url = None
        self.arrived = None
        self.answered = None
        self.release = threading.Event()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path != "/appsettings.json":
                    self.send_error(404)
                    return
                service.arrived = service.arrived or time.monotonic()
                service.release.wait(SETTINGS_HOLD_LIMIT)
                with urllib.request.urlopen(service.shop_url + "/appsettings.json", timeout=5) as answer:
                    body = answer.read()
                self.send_response(200)
                self.send_header("Content-Type", "application/json; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                service.answered = service.answered or time.monotonic()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, shop_url):
        self.shop_url = shop_url
        return f"http://127.0.0.1:{self.server.server_address[1]}/appsettings.json"

    def close(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


class WindowWatch:
    """Notes when a window of that title is first mapped on the display (when the look that saw it began):
    a look at the X server takes a few milliseconds, where a look at the accessibility tree takes longer."""

    def __init__(self, title):
        self.title = title
        self.seen = None
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _watch(self):
        while self.seen is None:
            began = time.monotonic()
            found = subprocess.run(["xwininfo", "-name", self.title], capture_output=True, text=True)
            if "Map State: IsViewable" in found.stdout:
                self.seen = began
            elif self.stop.wait(0.05):
                return

    def close(self):
        self.stop.set()
        self.thread.join()


def test_late_settings():
    service = SlowSettingsService()
    watch = WindowWatch("Zelk")
    try:
        with zelkui.Session("launch", lang="sv_SE.UTF-8", subfolder="late-settings",
                            settings_url=service.url) as session:
            zelkui.wait_until("the window on the display", lambda: watch.seen)
            shown = watch.seen - session.app_started
            limit = zelkui.scaled(WINDOW_LIMIT, since=session.app_started)
            print(f"window shown {shown:.2f} s after the start (limit {limit:.1f} s)")
            if shown > limit:
                raise zelkui.UiTestFailure(f"the window came {shown:.1f} s after the start, not within "
                                           f"{limit:.1f} s")
            # While the answer is held: the progress overlay, no page asked for, the bar in the layout's words.
            zelkui.wait_until("the settings request", lambda: service.arrived)
            session.find(name="Loading", what="the progress overlay while the settings load")
            session.screenshot("1-waiting-for-settings")
            menu = session.settings()["sv-SE"]["menu"][0]
            pages = [r for r in session.requests() if r.target.startswith("/sv-SE")]
            labels = session.find_all(role="label", name=menu["products"]["title"])
            if service.answered is not None:
                raise zelkui.UiTestFailure(f"the held settings answer went out after {SETTINGS_HOLD_LIMIT} s, "
                                           "before the test had looked")
            if pages:
                raise zelkui.UiTestFailure(f"a page was loaded before the settings came: {pages[0]}")
            if labels:
                raise zelkui.UiTestFailure("the bar shows the locale's words before the settings came")
            service.release.set()

            session.wait_for_request("the start page", lambda r: r.target == "/sv-SE",
                                     timeout=SETTINGS_HOLD_LIMIT + zelkui.STEP_TIMEOUT)
            for key in ("products", "basket", "more"):
                session.find(role="label", name=menu[key]["title"], what=f"the bar label of {key}")
            session.wait_for_page_loaded()
            session.screenshot("2-set-up-after-the-settings")
    finally:
        watch.close()
        service.close()


def dead_settings_url(shop_url):
    """A settings URL on a loopback port that nothing listens on."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    return f"http://127.0.0.1:{port}/appsettings.json"


def test_later_start_without_network():
    """A start that stored the settings, then one whose settings request fails: the screen is set up on the
    stored settings, in the stored locale's words."""
    home = tempfile.mkdtemp(prefix="zelk-ui-home-")
    try:
        with zelkui.Session("launch", lang="sv_SE.UTF-8", subfolder="stored-1", home=home) as session:
            settings = session.settings()["sv-SE"]
            session.wait_for_request("the start page", lambda r: r.target == "/sv-SE")
            session.wait_for_page_loaded()
        with zelkui.Session("launch", lang="sv_SE.UTF-8", subfolder="stored-2", home=home,
                            settings_url=dead_settings_url) as session:
            menu = settings["menu"][0]
            for key in ("products", "basket", "more"):
                session.find(role="label", name=menu[key]["title"], what=f"the stored bar label of {key}")
            session.find(role="label", name=settings["errorNetworkHeading"], what="the stored no-connection heading")
            session.screenshot("stored-settings-no-network")
    finally:
        shutil.rmtree(home, ignore_errors=True)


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

    # After the first session: its output folder holds these.
    test_late_settings()
    test_later_start_without_network()


if __name__ == "__main__":
    zelkui.run(test)
