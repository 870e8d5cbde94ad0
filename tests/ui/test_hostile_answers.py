# SPDX-License-Identifier: GPL-3.0-or-later
"""Answers of a hostile server on 127.0.0.1 (bounded: a few requests, each answered at once): a 26 MB
settings document is refused within a second of its arrival with the reason in the log, and the window is
there; three 30 MB autosuggest error pages, full of line breaks and terminal escape sequences, add a few KiB
to the log and neither a raw escape character nor a forged line."""

import http.server
import json
import os
import threading
import time
import urllib.request

import zelkui

HUGE_SETTINGS = 26 * 1024 * 1024
HUGE_PAGE = 30 * 1024 * 1024
FORGED = "zelk: settings stored for the locales xx-XX"


class HostileServer:
    """The settings document (huge, or the demo shop's with the autosuggest service moved here) and
    autosuggest answers that are huge error pages. It answers at most MAX_REQUESTS requests."""

    MAX_REQUESTS = 40

    def __init__(self, huge_settings):
        self.huge_settings = huge_settings
        self.requests = []
        self.settings_sent = None
        server = self
        page = ("<html>\r\n" + FORGED + "\n\x1b]0;owned\x07\x1b[2J\x9b31m" + "x" * 1024 + "\n") * (HUGE_PAGE // 1100)

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                if len(server.requests) > HostileServer.MAX_REQUESTS:
                    self.send_error(429)
                    return
                if self.path == "/appsettings.json":
                    if server.huge_settings:
                        label = "x" * (10 * 1024 * 1024)
                        body = json.dumps({"en-GB": {"labelSearch": label, "labelNoResults": label,
                                                     "urlHost": server.shop_url + "/en-GB"}})
                        body = body + " " * (HUGE_SETTINGS - len(body))
                    else:
                        with urllib.request.urlopen(server.shop_url + "/appsettings.json", timeout=5) as answer:
                            document = json.loads(answer.read().decode("utf-8"))
                        for locale in document.values():
                            locale["urlAutosuggest"] = f"http://127.0.0.1:{server.port}/autosuggest?q="
                        body = json.dumps(document)
                    self.answer(body.encode("utf-8"), "application/json")
                    server.settings_sent = time.monotonic()
                elif self.path.startswith("/autosuggest"):
                    self.answer(page.encode("utf-8"), "text/html", status=500)
                else:
                    self.send_error(404)

            def answer(self, data, kind, status=200):
                self.send_response(status)
                self.send_header("Content-Type", kind)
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

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def app_log(session):
    with open(os.path.join(session.output, "app-output.log"), "rb") as log:
        return log.read()


def test():
    hostile = HostileServer(huge_settings=True)
    try:
        with zelkui.Session("hostile_answers", settings_url=hostile.settings_url, subfolder="settings") as session:
            line = b"settings document not usable: "
            zelkui.wait_until("the refused settings document in the log", lambda: line in app_log(session),
                              timeout=zelkui.scaled(10))
            refused = time.monotonic()
            if hostile.settings_sent is None or refused - hostile.settings_sent > zelkui.scaled(1.0) + 0.2:
                raise zelkui.UiTestFailure("the settings document was not refused within a second of its arrival")
            reason = app_log(session).split(line, 1)[1].split(b"\n", 1)[0].decode()
            if "(at most 4194304)" not in reason:
                raise zelkui.UiTestFailure(f"the logged reason is {reason!r}")
            session.screenshot("1-huge-settings-refused")
    finally:
        hostile.close()

    hostile = HostileServer(huge_settings=False)
    try:
        with zelkui.Session("hostile_answers", settings_url=hostile.settings_url, subfolder="autosuggest") as session:
            settings = session.settings()["en-GB"]
            session.wait_for_page("/en-GB")
            before = len(app_log(session))
            session.press(settings["labelSearch"])
            entry = session.find(role="entry", what="the search entry")
            for text in ("ham", "hamm", "hammer"):
                asked = sum(path.startswith("/autosuggest") for path in hostile.requests)
                session.set_text(entry, text)
                zelkui.wait_until(f"the autosuggest request for {text!r}",
                                  lambda: sum(path.startswith("/autosuggest") for path in hostile.requests) > asked)
            zelkui.wait_until("three refused answers in the log",
                              lambda: app_log(session).count(b"JSON parse error: ") >= 3, timeout=zelkui.scaled(30))
            added = app_log(session)[before:]
            if len(added) > 8 * 1024:
                raise zelkui.UiTestFailure(f"three 30 MB error pages added {len(added)} bytes to the log")
            if b"\x1b" in added or b"\xc2\x9b" in added or b"\r" in added:
                raise zelkui.UiTestFailure("a control character of the answers reached the log")
            if any(line.startswith(FORGED.encode()) for line in added.split(b"\n")):
                raise zelkui.UiTestFailure("an answer forged a line of the log")
            if added.count(b"[cut: ") < 3:
                raise zelkui.UiTestFailure("the cut bodies are not marked as cut")
    finally:
        hostile.close()


if __name__ == "__main__":
    zelkui.run(test)
