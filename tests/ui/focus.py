# SPDX-License-Identifier: GPL-3.0-or-later
"""Where Tab takes the keyboard focus, as a user sees it: tab_cycle presses Tab until the focus comes back to
a control it has been on, and checks that every control it lands on belongs to the screen that is shown.

A control belongs to the shown screen when it lies inside the window and a click on it would reach it:
AT-SPI's hit test (which GTK answers with its own pick of the topmost widget) finds the control, or a part
of it, somewhere over its box. A control of a screen that another covers fails that, whichever widgets the
screens are made of; so does a hidden one left in the focus chain. A part of a popover (the store callout)
belongs to the screen of the widget the popover points at.

On the page Tab moves through the page's links while the web view keeps the focus; the page's test hook
reports each move (its layout report's "focus"), and the walk goes on once the page has let the focus go.

Each look at the focus runs in zelkui's tree tool (`look`), fresh, as every look at the tree does.
"""

import json

import zelkui

# Tab presses that the focus may stay on the page (its links) before it counts as caught there.
PAGE_STOPS = 150
# Stops of the focus before a cycle must have closed.
MAX_STOPS = 120
# Seconds the focus may take to move and to settle after a press, on an idle machine.
SETTLE = 1.5


def _settle_limit():
    # wait_until stretches it for slower builds; the machine's load stretches it here.
    return zelkui.scaled(SETTLE) / zelkui.TIME_SCALE


def _path_of(node):
    """The child indices from the application down to the node."""
    path = []
    while True:
        parent = node.get_parent()
        if parent is None or zelkui.role_name(node) == "application":
            break
        path.append(node.get_index_in_parent())
        node = parent
    return list(reversed(path))


def _popover_of(node):
    """The popover the node is part of, or None. GTK 4.8 names an unnamed popover after its class and gives
    its parts window coordinates measured from the widget it points at, not from where it is drawn."""
    node = node.get_parent()
    while node is not None and zelkui.role_name(node) != "frame":
        if node.get_name() == "GtkPopover":
            return node
        node = node.get_parent()
    return None


def _window_of(node):
    while node is not None and zelkui.role_name(node) != "frame":
        node = node.get_parent()
    return node


def _place(node, Atspi):
    """Where the node lies and what a click there would reach: the middle and a grid over its box first, then,
    where the parts under those points have no accessible of their own (GTK's hit test gives nothing for an
    entry's text or a row's labels), points along its middle row until one reaches the node itself."""
    box = node.get_extents(Atspi.CoordType.WINDOW)
    path = _path_of(node)
    place = {"path": path, "role": zelkui.role_name(node), "name": node.get_name() or "",
             "box": [box.x, box.y, box.width, box.height], "hits": []}
    popover = _popover_of(node)
    if popover is not None:
        own = popover.get_extents(Atspi.CoordType.WINDOW)
        size = popover.get_extents(Atspi.CoordType.PARENT)
        place["popover"] = {"box": [own.x, own.y, size.width, size.height],
                            "anchor": _place(popover.get_parent(), Atspi)}
        return place
    window = _window_of(node)
    if window is None or box.width <= 0 or box.height <= 0:
        return place

    def reach(x, y):
        """Whether a click at x, y would reach the node (or a part of it)."""
        hit = window.get_accessible_at_point(int(x), int(y), Atspi.CoordType.WINDOW)
        if hit is None:
            return False
        place["hits"].append([_path_of(hit), zelkui.role_name(hit), hit.get_name() or ""])
        return place["hits"][-1][0][:len(path)] == path
    points = [(0.5, 0.5)] + [(fx, fy) for fy in (0.05, 0.5, 0.95) for fx in (0.02, 0.2, 0.5, 0.8, 0.98)]
    if any([reach(box.x + fx * box.width, box.y + fy * box.height) for fx, fy in points]):
        return place
    # Then along its middle row, from a few pixels before it to a few after, until a point reaches it.
    for x in range(box.x - 6, box.x + box.width + 6, 3):
        if reach(x, box.y + box.height / 2):
            break
    return place


def look(app, path=None):
    """The tree tool's look (zelkui): the focused accessible of the app's active window, or else the one at
    path (JSON child indices), placed; None when there is none."""
    from gi.repository import Atspi

    if path is not None:
        node = app
        for index in json.loads(path):
            node = node.get_child_at_index(index) if node is not None and index < node.get_child_count() else None
        return _place(node, Atspi) if node is not None else None

    def walk(node):
        try:
            if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                return node
            for index in range(node.get_child_count()):
                child = node.get_child_at_index(index)
                found = walk(child) if child is not None else None
                if found is not None:
                    return found
        except Exception:  # gone while walked
            pass
        return None
    for index in range(app.get_child_count() if app is not None else 0):
        window = app.get_child_at_index(index)
        if window is not None and window.get_state_set().contains(Atspi.StateType.ACTIVE):
            found = walk(window)
            return _place(found, Atspi) if found is not None else None
    return None


def focused(session):
    """The focused accessible as a fresh look sees it (a dict, see _place), or None."""
    return zelkui._tree_tool("look", session.app.pid, "focus")


def unreachable(session, node):
    """Why a click could not reach the node (a zelkui Node) inside the window, or None when it could."""
    place = zelkui._tree_tool("look", session.app.pid, "focus", json.dumps(node.path))
    if place is None or (place["role"], place["name"]) != (node.role, node.name):
        return "it is gone"
    return fault(place, session.window_size)


def describe(stop):
    return f"{stop['role']} {stop['name']!r}" if stop else "nothing"


def fault(stop, window_size):
    """Why the focused control does not belong to the shown screen, or None when it does."""
    x, y, width, height = stop["box"]
    if width <= 0 or height <= 0:
        return f"it has no size ({width}x{height})"
    if "popover" in stop:
        # A part of a popover: inside the popover, which belongs to the screen of the widget it points at.
        left, top, popover_width, popover_height = stop["popover"]["box"]
        if x < left or y < top or x + width > left + popover_width or y + height > top + popover_height:
            return f"it lies outside its popover, at {x},{y} {width}x{height}"
        problem = fault(stop["popover"]["anchor"], window_size)
        return f"its popover points at {describe(stop['popover']['anchor'])}, and {problem}" if problem else None
    window_width, window_height = window_size
    if x < 0 or y < 0 or x + width > window_width or y + height > window_height:
        return f"it lies outside the {window_width}x{window_height} window, at {x},{y} {width}x{height}"
    if not any(hit[0][:len(stop["path"])] == stop["path"] for hit in stop["hits"]):
        reached = sorted({f"{hit[1]} {hit[2]!r}" for hit in stop["hits"]}) or ["nothing"]
        return f"a click on it reaches {', '.join(reached)} instead: it is covered"
    return None


def _page_focus(session):
    """How many layout reports the pages have sent, and the page focus the last one gives."""
    reports = [report for report in (request.layout_report() for request in session.requests()) if report]
    return len(reports), (reports[-1].get("focus") if reports else None)


def _settled(session, current, what, previous, stops):
    """The focus once it lies where it stays (a list scrolls the focused row into view on its next frame):
    fails when it keeps lying outside the shown screen, or nothing keeps it."""
    seen = [(current, fault(current, session.window_size) if current else "nothing has the focus")]

    def fine():
        now, problem = seen[-1]
        if problem is None:
            return now
        now = focused(session)
        seen.append((now, fault(now, session.window_size) if now else "nothing has the focus"))
        return None
    try:
        return zelkui.wait_until("the focus to settle", fine, timeout=_settle_limit())
    except zelkui.UiTestFailure:
        session.screenshot(f"focus-fault-{what.replace(' ', '-')}")
        now, problem = seen[-1]
        raise zelkui.UiTestFailure(f"{what}: Tab after {describe(previous)} focuses {describe(now)}, but "
                                   f"{problem}; the stops before: {[describe(stop) for stop in stops]}")


def tab_cycle(session, what):
    """Presses Tab until the focus comes back to a stop it has had (the cycle), failing at the first stop
    outside the shown screen; gives the stops in order."""
    page = session.own_text("Shop page")
    stops, presses_on_page = [], 0
    current = focused(session)
    while True:
        previous = current
        on_page = previous is not None and previous["name"] == page
        reports, page_focus = _page_focus(session)
        session.press_key("Tab")
        if on_page:
            # Tab goes to the page's next link, which the page reports, or out of the page, where nothing
            # on the page keeps the focus.
            def page_moved():
                count, now = _page_focus(session)
                return (now,) if count > reports and now != page_focus else None
            try:
                (page_focus,) = zelkui.wait_until("the page to move its focus", page_moved, timeout=_settle_limit())
            except zelkui.UiTestFailure:
                page_focus = None
            presses_on_page += 1
            if presses_on_page > PAGE_STOPS:
                raise zelkui.UiTestFailure(f"{what}: Tab does not leave the page after {PAGE_STOPS} presses")
            if page_focus is not None:
                continue
        # Tab moves the focus at once; it stays only where one control is all there is.
        def moved():
            now = focused(session)
            return now if now is not None and _key(now) != _key(previous) else None
        try:
            current = zelkui.wait_until("the focus to move", moved, timeout=_settle_limit())
        except zelkui.UiTestFailure:
            current = focused(session)
        current = _settled(session, current, what, previous, stops)
        if on_page and _key(current) == _key(previous):
            continue  # the page took the press without a report
        presses_on_page = 0
        if _key(current) == _key(previous) or any(_key(stop) == _key(current) for stop in stops):
            return stops
        stops.append(current)
        if len(stops) > MAX_STOPS:
            raise zelkui.UiTestFailure(f"{what}: no cycle after {MAX_STOPS} stops of the focus")


def _key(stop):
    return (tuple(stop["path"]), stop["role"], stop["name"]) if stop else None
