# SPDX-License-Identifier: GPL-3.0-or-later
"""Product search: typing shows the autosuggest service's suggestions as rows, choosing one opens its
product page, and a full search reaches the shop's search page escaped in ISO-8859-1."""

import json
import urllib.parse
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import zelkui  # noqa: E402

KEY_DOWN = 0xFF54
KEY_F = 0x66


def send_key(keysym, control=False):
    """One key press as the keyboard gives it, with Control held when asked."""
    mask = 1 << int(Atspi.ModifierType.CONTROL)
    if control:
        Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.LOCKMODIFIERS)
    Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
    if control:
        Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.UNLOCKMODIFIERS)


def shown_name(name):
    """The row title: names of 32 or more characters are cut to 31 and an ellipsis (ASCII names here)."""
    return name if len(name) < 32 else name[:31] + "\u2026"


def test():
    with zelkui.Session("search", lang="en_GB.UTF-8") as session:
        settings = session.settings()["en-GB"]
        session.wait_for_page("/en-GB")

        # The keyboard: "/" on the page opens search mode, Escape leaves it.
        session.click_element("heading")
        session.press_key("slash")
        session.find(role="entry", what="search mode after \"/\"")
        session.press_key("Escape")
        session.gone(role="entry", what="search mode to end after Escape")

        session.press(settings["labelSearch"])
        entry = session.find(role="entry", what="the search entry")
        session.screenshot("1-search-mode")
        seen = len(session.requests())
        session.set_text(entry, "ham")
        session.wait_for_request("the autosuggest request for 'ham'",
                                 lambda r: r.target.startswith("/api/autosuggest") and r.target.endswith("q=ham"),
                                 after=seen)
        with urllib.request.urlopen(settings["urlAutosuggest"] + "ham", timeout=5) as answer:
            suggestions = json.loads(answer.read().decode("utf-8"))["productList"]["byProduct"]
        if not suggestions:
            raise zelkui.UiTestFailure("the demo shop suggests nothing for 'ham'")
        first = suggestions[0]
        row_name = shown_name(first["productname"]) + ", " + first["price"]
        session.find(role="push button", name=row_name, what=f"the suggestion row {row_name!r}")
        rows = session.find_all(role="push button", name=lambda n: "ham" in n.lower() and ", " in n)
        if len(rows) != len(suggestions):
            raise zelkui.UiTestFailure(f"{len(rows)} rows for {len(suggestions)} suggestions: {rows}")
        session.screenshot("2-suggestions")

        # Leaving search mode keeps the text and the rows: they are back when search mode is.
        session.press("Cancel")
        session.gone(role="entry", what="search mode to end after Cancel")
        session.gone(role="push button", name=row_name, what="the rows to go with search mode")
        session.press(settings["labelSearch"])
        session.find(role="push button", name=row_name, what="the rows back with search mode")

        seen = len(session.requests())
        session.press(row_name)
        product_path = urllib.parse.urlsplit(settings["urlHost"]).path + first["href"]
        session.wait_for_request(f"the product page {product_path}", lambda r: r.target == product_path, after=seen)
        session.gone(role="entry", what="search mode to end")
        session.find(role="push button", name=settings["labelSearch"], what="the search field back")
        session.wait_for_page_loaded()
        session.screenshot("3-product-page")

        # The keyboard: Ctrl+F, the text, Down onto the first row and Return open its product page.
        session.move_pointer(200, 28)
        send_key(KEY_F, control=True)
        entry = session.find(role="entry", what="search mode after Ctrl+F")
        session.set_text(entry, "")
        session.set_text(entry, "ham")
        session.find(role="push button", name=row_name, what=f"the suggestion row {row_name!r} again")
        send_key(KEY_DOWN)
        session.screenshot("3b-row-selected")
        seen = len(session.requests())
        session.press_key("Return")
        session.wait_for_request(f"the product page {product_path} from the keyboard",
                                 lambda r: r.target == product_path, after=seen)
        session.gone(role="entry", what="search mode to end after Return on a row")
        session.wait_for_page_loaded()

        # A full search: the search page gets the text escaped once, in ISO-8859-1.
        session.press(settings["labelSearch"])
        entry = session.find(role="entry", what="the search entry")
        session.set_text(entry, "åäö")
        seen = len(session.requests())
        session.move_pointer(200, 28)
        session.press_key("Return")
        session.wait_for_request("the search page for 'åäö'", lambda r: r.target == "/en-GB/search?q=%E5%E4%F6",
                                 after=seen)
        session.gone(role="entry", what="search mode to end after the search")
        session.wait_for_page_loaded()
        session.screenshot("4-search-results")


if __name__ == "__main__":
    zelkui.run(test)
