# SPDX-License-Identifier: GPL-3.0-or-later
"""The store map as a user meets it. On a phone, in the light and the dark style: a store by the map's right
edge opens a callout that stays whole inside the window with readable texts, and the pin the keyboard's
focus is on wears a ring that stands out. At a desktop's size: the list of the nearest stores is a column
beside the map, the map takes the rest of the window, and the store details stand in the middle, the
hours beside the store. The
position is west of the Visby store, alone on its island, so the map zooms to that store on its right edge;
the tiles come from a closed port on 127.0.0.1."""

import contextlib
import json
import os
import subprocess
import sys
import time
import types

import contrast
import zelkui
from test_screens import changed_box, changed_in, still_shot, text_lines

STORE = "Zelk Visby"
USER_POSITION = "57.6409,18.10"
MINIMUM_TEXT_CONTRAST = 4.5
DETAIL_BUTTON_ROOM = 56
# A focus indicator is no text: WCAG asks 3:1 of it against what lies next to it.
MINIMUM_RING_CONTRAST = 3.0


def focused(session):
    """The role and name of the node that has the keyboard's focus, or None."""
    result = subprocess.run([sys.executable, os.path.abspath(__file__), "focused", str(session.app.pid)],
                            capture_output=True, text=True, timeout=20)
    return tuple(json.loads(result.stdout)) if result.returncode == 0 and result.stdout.strip() != "null" else None


def changed_around(before_path, after_path, box, reach):
    """x, y, width, height of the pixels that differ between two screenshots within reach of the box."""
    x, y, width, height = box
    return changed_in(before_path, after_path, (x - reach, y - reach, x + width + reach, y + height + reach),
                      "around the pin")


def settled(session, role, name):
    """The node's box once it has stayed put for half a second (the map's zoom animation has ended)."""
    last = {}

    def still():
        box = session.extents(session.find(role=role, name=name))
        if box != last.get("box"):
            last.update(box=box, since=time.monotonic())
            return None
        return box if box and time.monotonic() - last["since"] >= 0.5 else None
    return zelkui.wait_until(f"{name} to settle", still)


@contextlib.contextmanager
def map_session(style, size):
    """A session of the app at that size and style, on the store map once the Visby pin is there."""
    env = {"ZELK_LOCATION": USER_POSITION, "ZELK_TILE_URL": "http://127.0.0.1:9/{z}/{x}/{y}.png"}
    with zelkui.Session("store_map_view", style=style, env=env, window_size=size,
                        subfolder=f"{style}-{size[0]}x{size[1]}") as session:
        bar = session.settings()["en-GB"]["menu"][0]
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB")
        session.wait_for_page_loaded()
        session.press(bar["stores"]["title"])
        session.find(role="push button", name=STORE, what="the Visby pin")
        session.wait_for_page_loaded()
        yield session


def visit(style):
    with map_session(style, zelkui.DEFAULT_WINDOW_SIZE) as session:
        width, _ = session.window_size
        x, y, pin_width, pin_height = settled(session, "push button", STORE)
        # The map says its tiles are missing once they have failed: before the screenshot that later ones
        # are compared with.
        session.find(role="label", name=lambda n: n.startswith("The background map is unavailable"),
                     what="the notice that the background map is unavailable")
        # By the right edge: a callout centred on the pin would run out of the window.
        if x + pin_width / 2 + 140 <= width:
            raise zelkui.UiTestFailure(f"the pin stands at x {x}, not by the right edge")
        plain = session.screenshot("1-map")

        # Tab through the screen until the pin has the focus; a ring then surrounds it.
        for _ in range(60):
            session.press_key("Tab")
            if zelkui.wait_until("a focused node", lambda: focused(session) or "none") == ("push button", STORE):
                break
        else:
            raise zelkui.UiTestFailure("Tab never reached the pin")
        ring_shot = session.screenshot("2-focused")
        ring = changed_around(plain, ring_shot, (x, y, pin_width, pin_height // 2), reach=16)
        left, top, ring_width, ring_height = ring
        if not (left < x and top < y and left + ring_width > x + pin_width and top + ring_height > y + pin_height / 2):
            raise zelkui.UiTestFailure(f"the focus shows as a change at {ring}, not around the pin at {(x, y)}")
        # The band left of the pin's picture: the ring against its halo.
        measured = contrast.measure(ring_shot, left, y + pin_height / 8, x - left, pin_height / 4)
        print(f"{style}: the pin's focus ring: {measured}")
        if measured.ratio < MINIMUM_RING_CONTRAST:
            raise zelkui.UiTestFailure(f"the focus ring has a contrast of {measured.ratio:.2f}:1")

        # Return on the focused pin opens its callout: whole inside the window, clear of its edges.
        session.press_key("Return")
        session.find(role="push button", name=f"Details of {STORE}", what="the callout's detail button")
        callout_shot = still_shot(types.SimpleNamespace(shot=session.screenshot), "3-callout")
        box = changed_box(ring_shot, callout_shot, bottom=y)
        left, top, box_width, box_height = box
        # A callout cut off by the window's edge would end on the screenshot's last column.
        if left <= 0 or left + box_width >= width:
            raise zelkui.UiTestFailure(f"the callout at {box} reaches the window's edge (width {width})")
        # The texts' column: short texts leave a narrow callout, whose detail button (about 50 pixels with its
        # margins) reaches into the left three quarters that text_lines looks at.
        texts = (left, top, (box_width - DETAIL_BUTTON_ROOM) / 0.75, box_height)
        lines = text_lines(callout_shot, texts)
        if len(lines) < 2:
            raise zelkui.UiTestFailure(f"the callout shows {len(lines)} lines of text, not a name and an address")
        for what, (first, end) in (("name", lines[0]), ("address", lines[1])):
            measured = contrast.measure(callout_shot, left, first, box_width - DETAIL_BUTTON_ROOM, end - first)
            print(f"{style}: the callout's {what}: {measured}")
            if measured.ratio < MINIMUM_TEXT_CONTRAST:
                raise zelkui.UiTestFailure(f"the callout's {what} has a contrast of {measured.ratio:.2f}:1")


def visit_desktop(style):
    with map_session(style, (1280, 800)) as session:
        width, height = session.window_size
        list_x, list_y, list_width, list_height = settled(session, None, "Nearest stores")
        map_x, map_y, map_width, map_height = settled(session, None, "Store map")
        session.screenshot("1-map")
        # The list is a column at the map's left, as tall as the map; the map has the rest of the width.
        if not (list_x + list_width <= map_x and list_width <= width / 3 and map_width >= width / 2):
            raise zelkui.UiTestFailure(f"the list at {list_x}+{list_width} and the map at {map_x}+{map_width} "
                                       "do not stand side by side")
        if list_height < map_height * 0.75:
            raise zelkui.UiTestFailure(f"the list is {list_height} pixels high beside a map of {map_height}")

        session.press(STORE)
        session.press(f"Details of {STORE}")
        session.find(role="label", name=STORE, what="the store's name")
        # Once the details have slid in.
        name_x, name_y, _, _ = settled(session, "label", STORE)
        days_x, days_y, _, _ = settled(session, "text", "Opening days")
        session.screenshot("2-detail")
        # In a readable width in the middle of the window, not in its left corner; the hours beside the
        # store rather than under it.
        if name_x < width / 8:
            raise zelkui.UiTestFailure(f"the details begin {name_x} pixels from the window's left edge")
        if not (days_x > name_x + width / 4 and abs(days_y - name_y) < 40):
            raise zelkui.UiTestFailure(f"the opening hours at {(days_x, days_y)} are not beside the name at "
                                       f"{(name_x, name_y)}")


def test():
    for style in ("light", "dark"):
        visit(style)
    visit_desktop("dark")


def _focused_tool(pid):
    app = zelkui._tool_find_app(pid)

    def walk(node):
        try:
            if node.get_state_set().contains(zelkui.Atspi.StateType.FOCUSED):
                return [zelkui.role_name(node), node.get_name() or ""]
            children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
        except Exception:  # gone while walked
            return None
        for child in children:
            found = walk(child) if child is not None else None
            if found:
                return found
        return None
    print(json.dumps(walk(app) if app else None))


if __name__ == "__main__":
    if sys.argv[1:2] == ["focused"]:
        _focused_tool(int(sys.argv[2]))
    else:
        zelkui.run(test)
