# SPDX-License-Identifier: GPL-3.0-or-later
"""Ending the app: SIGTERM and SIGINT end it as Quit does, and a cookie the shop set a moment before is in
the cookie file afterwards, although its write waits a second to be taken together with others."""

import json
import os
import signal

import zelkui


def cookie_on_disk(session, name):
    path = os.path.join(session.home, "data", "zelk", "cookies.json")
    try:
        with open(path, encoding="utf-8") as file:
            return name in file.read()
    except (OSError, json.JSONDecodeError):
        return False


def test():
    for number, signal_number in enumerate((signal.SIGTERM, signal.SIGINT)):
        with zelkui.Session("shutdown", subfolder=signal_number.name) as session:
            session.wait_for_page("/en-GB")
            # The cookie's write must still be pending when the signal comes: a slow machine that has
            # written it already proves nothing, so that cookie is set again under a new name.
            for attempt in range(5):
                name = f"late{number}x{attempt}"
                session.set_cookie(name, "kept", max_age=3600)
                seen = session.mark()
                session.press("Products")
                session.wait_for_request("the products page", lambda r: r.target == "/en-GB/products", after=seen)
                session.wait_for_page("/en-GB/products")
                if not cookie_on_disk(session, name):
                    break
            else:
                raise zelkui.UiTestFailure("every cookie was written before the signal could be sent")
            session.app.send_signal(signal_number)
            status = session.app.wait(timeout=zelkui.scaled(10))
            if status != 0:
                raise zelkui.UiTestFailure(f"after {signal_number.name} the app ended with status {status}")
            if not cookie_on_disk(session, name):
                raise zelkui.UiTestFailure(f"the cookie set before {signal_number.name} is not in the cookie file")


if __name__ == "__main__":
    zelkui.run(test)
