# SPDX-License-Identifier: GPL-3.0-or-later
"""Every screen in one style (light or dark, the first argument) at a phone's size and a desktop's: the start
page, search with suggestions, the more menu with a long label and 20 entries, the no-connection view, the
store map with a callout and the store details.

Each is saved as <screen>-<style>-<width>x<height>.png in the screenshots folder ($ZELK_UI_SCREENSHOTS,
output/screenshots/ in the build: the images the AppStream metainfo names, which this test checks it has
made at the sizes the metainfo gives), and its text is measured: the bar, a suggestion, the menu's long
entry, the no-connection view, the callout and the detail screen, each with a contrast of at least 4.5:1.
At each size the menu's last entry and "Cancel" must lie inside the window.

On every screen Tab goes round until the focus comes back, and every control it lands on must belong to the
screen that is shown (focus.py). The focus chain is the same in both styles, so each style's run follows it
at one of the sizes: the light style's at the phone's, the dark style's at the desktop's."""

import os
import shutil
import struct
import sys
import tempfile
import time
import xml.etree.ElementTree

import contrast
import focus
import test_more_menu
import zelkui

SIZES = [(390, 844), (1280, 800)]
FOCUS_SIZE = {"light": (390, 844), "dark": (1280, 800)}
USER_POSITION = "59.27,17.92"
STORE = "Zelk Stockholm Kungens Kurva"
MINIMUM_CONTRAST = 4.5
METAINFO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "data",
                        "com.zelk.Zelk.metainfo.xml.in")
SHIPPED_SCREENSHOTS = os.path.join(os.path.dirname(METAINFO), "screenshots")


def screenshots_folder():
    folder = os.environ.get("ZELK_UI_SCREENSHOTS") or os.path.join(
        os.path.dirname(os.environ.get("ZELK_UI_OUTPUT") or os.path.join(tempfile.gettempdir(), "zelk-ui", "x")),
        "screenshots")
    os.makedirs(folder, exist_ok=True)
    return folder


class Screens:
    def __init__(self, session, style):
        self.session, self.style = session, style
        width, height = session.window_size
        self.size = f"{width}x{height}"
        self.folder = screenshots_folder()
        self.measured = []
        self.follow_focus = tuple(session.window_size) == FOCUS_SIZE[style]
        self.cycles = []

    def tab_cycle(self, screen):
        """Tab round the screen (at the size this style follows the focus at): every stop inside it."""
        if not self.follow_focus:
            return
        started = time.monotonic()
        stops = focus.tab_cycle(self.session, f"the {screen} screen at {self.size}")
        line = (f"{self.size} {screen}: {len(stops)} stops in {time.monotonic() - started:.1f} s: " +
                ", ".join(focus.describe(stop) for stop in stops))
        print(line)
        self.cycles.append(line)

    def shot(self, screen):
        path = self.session.screenshot(f"{screen}-{self.style}-{self.size}")
        shutil.copy(path, self.folder)
        return path

    def measure(self, path, what, node):
        """The text contrast inside the node's box; fails below the minimum."""
        self.measure_region(path, what, self.session.extents(node))

    def measure_region(self, path, what, region):
        x, y, width, height = region
        measured = contrast.measure(path, x, y, width, height)
        line = f"{self.style} {self.size} {what}: {measured}"
        print(line)
        self.measured.append(line)
        if measured.ratio < MINIMUM_CONTRAST:
            raise zelkui.UiTestFailure(f"{what} has a contrast of {measured.ratio:.2f}:1 in the {self.style} style")


def pixbuf(path):
    return contrast.GdkPixbuf.Pixbuf.new_from_file(path)


def changed_in(before_path, after_path, area, what="on the screen"):
    """x, y, width, height of the pixels that differ between two screenshots within the area
    (left, top, right, bottom; cut to the picture)."""
    before, after = pixbuf(before_path), pixbuf(after_path)
    old, new = before.get_pixels(), after.get_pixels()
    stride, channels = after.get_rowstride(), after.get_n_channels()
    left, top, right, bottom = area
    xs, ys = [], []
    for row in range(max(0, int(top)), int(min(bottom, after.get_height()))):
        for column in range(max(0, int(left)), int(min(right, after.get_width()))):
            index = row * stride + column * channels
            if old[index:index + 3] != new[index:index + 3]:
                xs.append(column)
                ys.append(row)
    if not xs:
        raise zelkui.UiTestFailure(f"nothing changed {what}")
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def changed_box(before_path, after_path, bottom):
    """x, y, width, height of the pixels that differ between two screenshots, above the row bottom."""
    return changed_in(before_path, after_path, (0, 0, float("inf"), bottom))


def text_lines(path, box):
    """The bands of rows (first, end) inside the box's left three quarters that hold more than its
    background: the lines of text, top to bottom."""
    image = pixbuf(path)
    left, top, width, height = box
    inset = 4  # the callout's border and rounded corners are no text
    rows = []
    for row in range(top + inset, top + height - inset):
        colours = contrast.region_colours(image, left + inset, row, width * 0.75 - inset, 1)
        rows.append(len(colours) > 1)
    lines, start = [], None
    for offset, busy in enumerate(rows + [False]):
        if busy and start is None:
            start = offset
        elif not busy and start is not None:
            lines.append((top + inset + start, top + inset + offset))
            start = None
    return [line for line in lines if line[1] - line[0] >= 5]


def on_screen(session, role, name, what):
    """The box of the first node of that role and name that lies inside the window."""
    width, height = session.window_size

    def inside():
        for node in session.find_all(role, name):
            box = session.extents(node)
            if box and box[2] > 0 and box[3] > 0 and box[0] >= 0 and box[1] >= 0 and \
                    box[0] + box[2] <= width and box[1] + box[3] <= height:
                return box
        return None
    return zelkui.wait_until(what, inside)


def still_shot(screens, screen):
    """The screen's screenshot once it has stopped changing (two shots in a row alike): a popover fades in."""
    previous = []

    def alike():
        path = screens.shot(screen)
        pixels = pixbuf(path).get_pixels()
        same = previous == [pixels]
        previous[:] = [pixels]
        return path if same else None
    return zelkui.wait_until(f"the {screen} screen to hold still", alike)


def wait_for_page_painted(session):
    """Waits until the web view shows more than a blank background: it draws a little after the load."""
    def painted():
        x, y, width, height = session.web_view_extents()
        path = session.screenshot(".page-check")
        colours = contrast.region_colours(contrast.GdkPixbuf.Pixbuf.new_from_file(path), x, y, width, height)
        os.unlink(path)
        return len(colours) > 20
    zelkui.wait_until("the page to be drawn", painted)


def visit(style, size, data):
    with zelkui.Session("screens", window_size=size, style=style, subfolder=f"{style}-{size[0]}x{size[1]}",
                        shop_args=["--data", data]) as session:
        screens = Screens(session, style)
        settings = session.settings()["en-GB"]
        bar = settings["menu"][0]
        session.wait_for_request("the start page", lambda r: r.target == "/en-GB")
        session.wait_for_page_loaded()
        wait_for_page_painted(session)
        path = screens.shot("start-page")
        screens.measure(path, "the bar's products label", session.find(role="label", name=bar["products"]["title"]))
        session.move_pointer(size[0] // 2, size[1] // 2)
        screens.tab_cycle("start page")

        session.press(settings["labelSearch"])
        entry = session.find(role="entry", what="the search entry")
        session.set_text(entry, "ham")
        session.find(role="list item", what="a suggestion row", timeout=15)
        path = screens.shot("search")
        price = session.find(role="label", name=lambda n: n.startswith("\u00a3"), what="a suggestion's price")
        screens.measure(path, "a suggestion's price", price)
        screens.tab_cycle("search")
        session.press_key("Escape")
        session.gone(role="entry", what="search mode to end")

        more = bar["more"]
        titles = [item["title"] for item in more["items"]]
        if len(titles) != test_more_menu.COUNT or test_more_menu.LONG_TITLE not in titles:
            raise zelkui.UiTestFailure(f"the shop gives {len(titles)} more-menu entries: {titles}")
        session.press(more["title"])

        def menu_shot(label):
            if label != "1-long-menu":
                screens.shot("more-menu-end")
                return
            # As it opens, before Tab scrolls the list: the long entry at its top.
            path = screens.shot("more-menu")
            long_entry = session.find(role="push button", name=test_more_menu.LONG_TITLE)
            screens.measure(path, "the more menu's long entry", long_entry)
            screens.measure(path, "the more menu's Cancel", session.find(role="push button", name="Cancel"))
        test_more_menu.check_fits(session, titles, menu_shot)
        screens.tab_cycle("more menu")
        session.press("Cancel")
        session.gone(role="push button", name="Cancel", what="Cancel to close the menu")

        session.control("pages-down")
        session.press(bar["products"]["title"])
        session.find(name="Try again", what="the no-connection view")
        path = screens.shot("no-connection")
        screens.measure(path, "the no-connection heading", session.find(role="label", name=settings["errorNetworkHeading"]))
        screens.measure(path, "the no-connection view's Try again", session.find(role="push button", name="Try again"))
        screens.tab_cycle("no-connection")
        session.control("pages-up")
        session.press("Try again")
        session.gone(name="Try again", what="the page to come back")
        session.wait_for_page_loaded()

        session.press(bar["stores"]["title"])
        session.find(role="push button", name=STORE, what="the pin of the closest store")
        session.wait_for_page_loaded()

        # The map moves to the closest store: settled once the pin has stayed put for half a second.
        last = {}

        def pin_settled():
            box = session.extents(session.find(role="push button", name=STORE))
            if box != last.get("box"):
                last.update(box=box, since=time.monotonic())
                return None
            return box if time.monotonic() - last["since"] >= 0.5 else None
        x, y, width, height = zelkui.wait_until("the map to settle", pin_settled)
        before = screens.shot("store-map")
        session.click_at(x + width / 2, y + height / 4)
        details = f"Details of {STORE}"
        session.find(role="push button", name=details, what="the callout's detail button")
        path = still_shot(screens, "callout")
        # GTK 4.8 gives the callout's widgets positions relative to the popover, not the window: the callout
        # is found as what changed above the pin, and its first line of text is the name, the next the address.
        box = changed_box(before, path, bottom=y)
        lines = text_lines(path, box)
        if len(lines) < 2:
            raise zelkui.UiTestFailure(f"the callout shows {len(lines)} lines of text, not a name and an address")
        left, top, box_width, _ = box
        # The detail button takes the callout's right end.
        screens.measure_region(path, "the callout's store name", (left, lines[0][0], box_width * 0.75, lines[0][1] - lines[0][0]))
        screens.measure_region(path, "the callout's address", (left, lines[1][0], box_width * 0.75, lines[1][1] - lines[1][0]))
        # The map with its callout: Tab goes through the map's controls, its pins and the callout.
        screens.tab_cycle("store map with callout")
        session.press(details)
        name = on_screen(session, "label", STORE, "the store's name on the detail screen")
        # The text views take their height over a frame or two.
        path = still_shot(screens, "store-detail")
        name = on_screen(session, "label", STORE, "the store's name on the detail screen")
        screens.measure_region(path, "the detail screen's store name", name)
        back = on_screen(session, "push button", settings["buttonBack"], "the detail screen's back button")
        screens.measure_region(path, "the detail screen's back button", back)
        call = on_screen(session, "push button", lambda n: n.startswith("Call "), "the detail screen's call button")
        screens.measure_region(path, "the detail screen's call button", call)
        screens.tab_cycle("store detail")
        return screens.measured, screens.cycles


def png_size(path):
    with open(path, "rb") as image:
        header = image.read(24)
    return struct.unpack(">II", header[16:24])


def check_metainfo(style, sizes, folder):
    """Every screenshot the metainfo names in this style is at one of the sizes the screens are taken at,
    and those at the sizes of this run are ones it made, at the size the metainfo says."""
    images = xml.etree.ElementTree.parse(METAINFO).getroot().iter("image")
    named = [image for image in images if f"-{style}-" in os.path.basename(image.text)]
    checked = 0
    for image in named:
        name = os.path.basename(image.text)
        # The packages install the images from the tree; the release publishes them at the metainfo's URLs.
        shipped = os.path.join(SHIPPED_SCREENSHOTS, name)
        if not os.path.exists(shipped):
            raise zelkui.UiTestFailure(f"the metainfo names {name}, which app/data/screenshots/ lacks")
        if png_size(shipped) != (int(image.get("width")), int(image.get("height"))):
            raise zelkui.UiTestFailure(f"{shipped} is {png_size(shipped)}, not the metainfo's size")
        size = next((size for size in SIZES if name.endswith(f"-{style}-{size[0]}x{size[1]}.png")), None)
        if size is None:
            raise zelkui.UiTestFailure(f"the metainfo names {name}, at a size no screen is taken at")
        if size not in sizes:
            continue
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            raise zelkui.UiTestFailure(f"the metainfo names {name}, which no screen made")
        stated = (int(image.get("width")), int(image.get("height")))
        if png_size(path) != stated:
            raise zelkui.UiTestFailure(f"{path} is {png_size(path)}, the metainfo says {stated}")
        checked += 1
    print(f"the metainfo's {checked} screenshots in the {style} style at {sizes}: made at their sizes")


def test(style, sizes=SIZES):
    os.environ["ZELK_LOCATION"] = USER_POSITION
    folder, data = test_more_menu.shop_data()
    measured, cycles = [], []
    try:
        for size in sizes:
            measures, stops = visit(style, size, data)
            measured += measures
            cycles += stops
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    output = os.environ.get("ZELK_UI_OUTPUT")
    if output:
        with open(os.path.join(output, f"contrast-{style}.txt"), "w") as report:
            report.write("\n".join(measured) + "\n")
        with open(os.path.join(output, f"focus-{style}.txt"), "w") as report:
            report.write("\n".join(cycles) + "\n")
    check_metainfo(style, sizes, screenshots_folder())


if __name__ == "__main__":
    # STYLE [WIDTHxHEIGHT]: one size, or every size one after the other.
    style = sys.argv[1] if len(sys.argv) > 1 else "light"
    sizes = [tuple(int(n) for n in sys.argv[2].split("x"))] if len(sys.argv) > 2 else SIZES
    zelkui.run(lambda: test(style, sizes))
