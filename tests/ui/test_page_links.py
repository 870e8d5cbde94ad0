# SPDX-License-Identifier: GPL-3.0-or-later
"""Links a shop page may hold, on a page of a test server on 127.0.0.1 (the settings are the demo shop's,
with the start page moved there): a tel: link goes to the desktop's handler (a stand-in .desktop file in a
private XDG_DATA_HOME) without the no-connection view; a cross-origin frame's target=_blank links open
nothing, javascript: or http; a link answered by a redirect to a file: or a data: URL leaves no overlay up,
is no lost connection, and the page on screen goes on working (its timer, its title, its links); a clicked
data: link gives a notice; a page that stalls is stopped by Escape or the overlay's Stop button with a
notice, the page before it still there. Bar labels that are a number or null keep their buttons' English
names for screen readers."""

import http.server
import json
import tempfile
import threading
import time
import urllib.request

import zelkui

TEL = "tel:+4685554012"

# Each page tells the server where its links are (in its viewport's pixels), so the test can click them.
REPORT = ("<script>addEventListener('load', function () { var boxes = {};"
          " document.querySelectorAll('[id]').forEach(function (e) { var r = e.getBoundingClientRect();"
          " boxes[e.id] = [r.left, r.top, r.width, r.height]; });"
          " fetch('/layout?page=' + location.pathname, {method: 'POST', body: JSON.stringify("
          "{viewport: [innerWidth, innerHeight], boxes: boxes})}); });</script>")


def link(element, href, new_window=False):
    target = ' target="_blank"' if new_window else ""
    return (f'<a id="{element}" href="{href}"{target} style="display:block;height:56px;margin:6px 0;'
            f'background:#cde">{element}</a>')


class PageServer:
    """The test's pages; it records every path asked for."""

    def __init__(self):
        self.paths = []
        self.ticks = []  # when the start page's timer asked
        self.layouts = {}
        self.stalls = threading.Event()
        self.opened = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                report = json.loads(self.rfile.read(length).decode("utf-8"))
                server.layouts[self.path.split("page=", 1)[-1]] = report
                self.answer(204, "text/plain", "")

            def do_GET(self):
                if self.path == "/tick":
                    server.ticks.append(time.monotonic())
                    self.answer(204, "text/plain", "")
                    return
                server.paths.append(self.path)
                port = server.port
                if self.path == "/appsettings.json":
                    self.answer(200, "application/json", json.dumps(server.settings()))
                elif self.path == "/start":
                    self.answer(200, "text/html", "<!doctype html><meta name=viewport content='width=device-width'>"
                                "<title>Links page</title><body style='margin:8px'>" + link("tel", TEL)
                                + link("redirect", "/redirect") + link("stall", "/stall")
                                + link("redirect-data", "/redirect-data") + link("file", "file:///etc/hostname")
                                + link("data", "data:text/html,<p>data page</p>")
                                + link("own-script", "javascript:fetch('/pwned-own')") + link("plain", "/plain")
                                + "<script>setInterval(function () { fetch('/tick'); }, 1000);</script>"
                                + f'<iframe id="frame" src="http://localhost:{port}/frame" '
                                  'style="border:0;width:100%;height:140px"></iframe>' + REPORT + "</body>")
                elif self.path == "/frame":
                    script = f"javascript:fetch('http://127.0.0.1:{port}/pwned?'+document.domain)"
                    self.answer(200, "text/html", "<body style='margin:0'>" + link("script", script, True)
                                + link("opened", f"http://127.0.0.1:{port}/opened", True) + REPORT + "</body>")
                elif self.path == "/redirect":
                    self.send_response(302)
                    self.send_header("Location", "file:///etc/hostname")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif self.path == "/redirect-data":
                    self.send_response(302)
                    self.send_header("Location", "data:text/html,<p>redirected</p>")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif self.path == "/opened":
                    # Held until the test has looked at what came before it, 60 s at most.
                    server.opened.wait(60)
                    self.answer(200, "text/html", "<p>opened</p>")
                elif self.path == "/stall":
                    # Held until the test is done with it, 60 s at most.
                    server.stalls.wait(60)
                    self.answer(200, "text/html", "<p>late</p>")
                else:
                    self.answer(200, "text/html", f"<p>{self.path}</p>")

            def answer(self, status, kind, body):
                data = body.encode("utf-8")
                self.send_response(status)
                self.send_header("Content-Type", kind + "; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                try:
                    self.wfile.write(data)
                except OSError:
                    pass

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def settings_url(self, shop_url):
        self.shop_url = shop_url
        return f"http://127.0.0.1:{self.port}/appsettings.json"

    def settings(self):
        with urllib.request.urlopen(self.shop_url + "/appsettings.json", timeout=5) as answer:
            document = json.loads(answer.read().decode("utf-8"))
        locale = document["en-GB"]
        locale["urlHost"] = f"http://127.0.0.1:{self.port}/start"
        # Odd but valid labels: a number and null.
        locale["menu"][0]["products"]["title"] = 42
        locale["menu"][0]["stores"]["title"] = None
        return document

    def close(self):
        self.stalls.set()
        self.opened.set()
        self.server.shutdown()
        self.server.server_close()


def handler_calls(calls):
    """What the stand-in handler has written, once it has written a whole line (the shell creates the file
    before the echo fills it); None before."""
    try:
        with open(calls) as made:
            text = made.read()
    except FileNotFoundError:
        return None
    return text if text.endswith("\n") else None


def click_link(session, pages, element, what):
    """A real click on the middle of a link of the start page (or of its frame)."""
    session.click_at(*link_spot(session, pages, element, what))


def link_spot(session, pages, element, what):
    """The middle of a link of the start page (or of its frame), in window coordinates."""
    def spot():
        x0, y0, width, height = session.web_view_extents()
        page = pages.layouts.get("/start")
        if not page or page["viewport"] != [width, height]:
            return None
        box = page["boxes"].get(element)
        if box is None:
            frame = pages.layouts.get("/frame")
            if not frame or element not in frame["boxes"]:
                return None
            inner = frame["boxes"][element]
            outer = page["boxes"]["frame"]
            box = [outer[0] + inner[0], outer[1] + inner[1], inner[2], inner[3]]
        return x0 + box[0] + box[2] / 2, y0 + box[1] + box[3] / 2
    return zelkui.wait_until(what, spot)


def loaded(session):
    session.gone(name=session.own_text("Loading"), what="the progress overlay to go")


def no_connection_shown(session):
    return bool(session.find_all(role="push button", name=session.own_text("Try again")))


def page_lives(session, pages, what):
    """The start page on screen still runs: its timer asks again, the window has its title, and a link of it
    loads."""
    asked = time.monotonic()
    zelkui.wait_until(f"the page's timer after {what}", lambda: any(t > asked for t in pages.ticks), timeout=5)
    session.find(role="frame", name="Links page", what=f"the page's title after {what}")
    seen = len(pages.paths)
    click_link(session, pages, "plain", f"the plain link after {what}")
    zelkui.wait_until(f"the plain link's page after {what}", lambda: "/plain" in pages.paths[seen:])
    loaded(session)
    pages.layouts.clear()
    session.press("Home")
    zelkui.wait_until("the start page again", lambda: "/frame" in pages.layouts)
    loaded(session)


def test():
    pages = PageServer()
    data = tempfile.mkdtemp(prefix="zelk-ui-data-")
    calls = zelkui.stand_in_url_handler(data, "tel")
    try:
        with zelkui.Session("page_links", lang="en_GB.UTF-8", settings_url=pages.settings_url,
                            env={"XDG_DATA_HOME": data}) as session:
            zelkui.wait_until("the start page's layout", lambda: "/frame" in pages.layouts)
            loaded(session)
            session.screenshot("1-start")

            # A number and null as bar labels: empty on screen, the English name for screen readers.
            for name in ("Products", "Stores"):
                session.find(role="push button", name=name, what=f"the {name} button's default name")
            if session.find_all(role="label", name="42"):
                raise zelkui.UiTestFailure("the number label is shown as text")

            # The context menu of a link holds what works in the app: no new window, no download.
            x, y = link_spot(session, pages, "plain", "the plain link")
            zelkui.Atspi.generate_mouse_event(int(x), int(y), "abs")
            zelkui.Atspi.generate_mouse_event(int(x), int(y), "b3c")
            entries = zelkui.wait_until("the context menu", lambda: [
                node.name for node in session.find_all() if node.role in ("menu item", "push button", "check box")
                and node.name.startswith(("Open Link", "Copy", "Download", "Print", "Inspect"))] or None)
            session.screenshot("1-context-menu")
            if "Open Link in Browser" not in entries or "Open Link" not in entries:
                raise zelkui.UiTestFailure(f"the link's context menu lacks its open entries: {entries}")
            unwanted = [name for name in entries if "New Window" in name or "Download" in name or name.startswith(
                ("Print", "Inspect"))]
            if unwanted:
                raise zelkui.UiTestFailure(f"the context menu offers what the app cannot do: {unwanted}")
            session.press_key("Escape")
            session.gone(name="Open Link in Browser", what="the context menu to close")

            # tel: goes to the desktop's handler; nothing loads, no no-connection view.
            click_link(session, pages, "tel", "the tel: link")
            made = zelkui.wait_until("the stand-in tel: handler to run", lambda: handler_calls(calls), timeout=10)
            if made.strip() != TEL:
                raise zelkui.UiTestFailure(f"the handler got {made!r}")

            # A redirect to a file: URL: the overlay goes, it is no lost connection, and the page lives on
            # (WebKit ends the page's web process for it; the app loads the page again).
            seen = len(pages.paths)
            click_link(session, pages, "redirect", "the redirecting link")
            zelkui.wait_until("the redirect", lambda: "/redirect" in pages.paths[seen:])
            loaded(session)
            session.screenshot("2-after-redirect")
            if no_connection_shown(session):
                raise zelkui.UiTestFailure("a refused redirect showed the no-connection view")
            page_lives(session, pages, "the file: redirect")

            # The cross-origin frame's links for a new window open nothing: its javascript: link runs no
            # script anywhere, and its http link does not become the page's own navigation (with the page's
            # cookies and referrer). Neither is a lost connection.
            click_link(session, pages, "script", "the frame's javascript: link")
            click_link(session, pages, "opened", "the frame's new-window link")
            # A link of the page itself after them: once it has been followed, theirs would have been.
            seen = len(pages.paths)
            click_link(session, pages, "plain", "the plain link")
            zelkui.wait_until("the plain link's page", lambda: "/plain" in pages.paths[seen:])
            loaded(session)
            if any(path.startswith("/pwned") for path in pages.paths):
                raise zelkui.UiTestFailure("a frame's javascript: link ran script")
            if "/opened" in pages.paths:
                raise zelkui.UiTestFailure("a frame of another origin opened a page over the shop's")
            if no_connection_shown(session):
                raise zelkui.UiTestFailure("a refused frame link showed the no-connection view")
            session.screenshot("3-after-frame")
            pages.layouts.clear()
            session.press("Home")
            zelkui.wait_until("the start page again", lambda: "/frame" in pages.layouts)
            loaded(session)

            # A redirect to a data: URL, which WebKit refuses itself, and a clicked data: link: one notice
            # each, no no-connection view, the page goes on.
            notice = session.own_text("This page cannot be opened in the app.")
            for element in ("redirect-data", "data"):
                seen = len(pages.paths)
                click_link(session, pages, element, f"the {element} link")
                session.find(role="label", name=notice, what=f"the notice after the {element} link")
                loaded(session)
                if no_connection_shown(session):
                    raise zelkui.UiTestFailure(f"the {element} link showed the no-connection view")
                session.gone(role="label", name=notice, what="the notice to go", timeout=10)
                page_lives(session, pages, f"the {element} link")

            # A page that stalls: Escape stops it; the page before it stays, with a notice.
            seen = len(pages.paths)
            click_link(session, pages, "stall", "the stalling link")
            zelkui.wait_until("the stalled request", lambda: "/stall" in pages.paths[seen:])
            session.find(name=session.own_text("Loading"), what="the overlay over the stalled page")
            session.press_key("Escape")
            session.find(role="label", name=session.own_text("Stopped"), what="the notice after Escape", timeout=5)
            loaded(session)
            if no_connection_shown(session):
                raise zelkui.UiTestFailure("Escape showed the no-connection view")
            session.screenshot("4-stopped-by-escape")
            page_lives(session, pages, "Escape")

            # Again, and the overlay's Stop button appears after five seconds.
            seen = len(pages.paths)
            click_link(session, pages, "stall", "the stalling link")
            zelkui.wait_until("the stalled request", lambda: "/stall" in pages.paths[seen:])
            started = time.monotonic()
            session.find(role="push button", name=session.own_text("Stop"), what="the Stop button", timeout=10)
            if time.monotonic() - started < 4.0:
                raise zelkui.UiTestFailure("the Stop button came before five seconds")
            session.screenshot("5-stop-offered")
            session.press(session.own_text("Stop"))
            session.find(role="label", name=session.own_text("Stopped"), what="the notice after Stop", timeout=5)
            if no_connection_shown(session):
                raise zelkui.UiTestFailure("Stop showed the no-connection view")
            page_lives(session, pages, "Stop")
    finally:
        pages.close()


if __name__ == "__main__":
    zelkui.run(test)
