"""Drives the real app for the UI tests: starts the demo shop and zelk with a private home, finds the app's
controls through AT-SPI by their accessible names, clicks into the web page with synthetic pointer and key
events (the page itself is not in the accessibility tree), reads the shop's request log and saves
screenshots. Runs inside scripts/with-display.sh (Xvfb and a private D-Bus session), with the app's window
at the top left of the screen.

AT-SPI's client library keeps what it has read of an application and does not notice widgets that GTK 4.8
hides again, so every look at the tree, and every action on it, runs in a short-lived process of its own
(this file run as a program) that starts with nothing cached.

The environment names the programs and the output folder: ZELK_APP, ZELK_DEMO_SHOP, ZELK_UI_OUTPUT.
"""

import ctypes
import gettext
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APP_NAME = "zelk"
# The window's size as the layout gives it.
DEFAULT_WINDOW_SIZE = (390, 844)
STEP_TIMEOUT = 15.0


class UiTestFailure(AssertionError):
    pass


def wait_until(what, predicate, timeout=STEP_TIMEOUT, interval=0.05):
    """Polls predicate until it gives a true value, which is returned; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise UiTestFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Node:
    """One accessible as a fresh look at the tree saw it: where it is (child indices from the app), its
    role and its name."""

    def __init__(self, path, role, name):
        self.path, self.role, self.name = path, role, name

    def __repr__(self):
        return f"{self.role} {self.name!r} at {self.path}"


def _tree_tool(*arguments):
    """Runs this file as the tree tool; returns its JSON answer."""
    result = subprocess.run([sys.executable, os.path.abspath(__file__), *map(str, arguments)],
                            capture_output=True, text=True, timeout=20)
    if result.returncode != 0:
        raise UiTestFailure(f"the accessibility tree tool failed: {result.stderr.strip()[-500:]}")
    return json.loads(result.stdout)


class ShopRequest:
    def __init__(self, line):
        self.line = line
        match = re.match(r'(\S+) (\S+) user-agent=(-|"(.*?)") cookie=(-|"(.*?)") accept-encoding=(-|"(.*?)")$', line)
        if not match:
            raise UiTestFailure(f"unreadable request log line: {line!r}")
        self.method, self.target = match.group(1), match.group(2)
        self.user_agent = match.group(4)
        self.cookie = match.group(6)
        self.accept_encoding = match.group(8)

    def __repr__(self):
        return self.line


class Session:
    """One run of the demo shop and the app. Use as a context manager; on failure it saves a screenshot
    and the app's output into the test's output folder."""

    def __init__(self, test_name, lang="en_GB.UTF-8", window_size=(390, 844), shop_args=(), subfolder=None,
                 env=None, settings_url=None, style="light"):
        """shop_args go to the demo shop's command line; a test with several sessions gives the later ones a
        subfolder of its output folder; env adds variables to the app's environment; settings_url, given the
        shop's URL, names another settings service. style "dark" is the
        system's preference for the dark style, as GNOME stores it (org.gnome.desktop.interface
        color-scheme), read by the app from a settings file of the session's own; window_size other than
        the window's default resizes the window once it is shown."""
        self.test_name = test_name
        self.shop_args = list(shop_args)
        self.settings_url = settings_url
        self.output = os.environ.get("ZELK_UI_OUTPUT") or os.path.join(tempfile.gettempdir(), "zelk-ui", test_name)
        if subfolder:
            self.output = os.path.join(self.output, subfolder)
        shutil.rmtree(self.output, ignore_errors=True)
        os.makedirs(self.output)
        self.app_binary = os.environ["ZELK_APP"]
        self.shop_binary = os.environ["ZELK_DEMO_SHOP"]
        self.lang = lang
        self.extra_env = dict(env or {})
        self.style = style
        self.window_size = window_size
        self.home = tempfile.mkdtemp(prefix="zelk-ui-home-")
        self.shop_log = os.path.join(self.output, "shop-requests.log")
        self.shop = None
        self.app = None
        self.shop_url = None
        self.started = time.monotonic()

    # ---- processes

    def __enter__(self):
        try:
            self._start_shop()
            self._start_app()
        except BaseException:
            self._stop()
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            print(f"{self.test_name}: FAILED after {time.monotonic() - self.started:.1f} s", file=sys.stderr)
            traceback.print_exception(kind, value, trace)
            try:
                self.screenshot("failure")
            except Exception as error:  # the display may be gone already
                print(f"no failure screenshot: {error}", file=sys.stderr)
        self._stop()
        return False

    def _start_shop(self):
        self.shop = subprocess.Popen(
            [self.shop_binary, "--port", "0", "--log", self.shop_log, *self.shop_args],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.shop.stdout], [], [], 0.2)
            if ready:
                line = self.shop.stdout.readline()
                match = re.search(r"listening on (http://127\.0\.0\.1:\d+)", line)
                if match:
                    self.shop_url = match.group(1)
                    return
                if not line and self.shop.poll() is not None:
                    break
        raise UiTestFailure("the demo shop did not start")

    def _start_app(self):
        env = dict(os.environ)
        for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            env.pop(variable, None)
        env.update({
            "LANG": self.lang,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "ZELK_SETTINGS_URL": (self.settings_url(self.shop_url) if self.settings_url
                                  else self.shop_url + "/appsettings.json"),
        })
        for folder in ("config", "data", "cache"):
            os.makedirs(os.path.join(self.home, folder), exist_ok=True)
        # The style preference from a key file rather than from the session's settings portal, which every
        # app of the display shares.
        settings = os.path.join(self.home, "config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            scheme = "prefer-dark" if self.style == "dark" else "default"
            keyfile.write(f"[org/gnome/desktop/interface]\ncolor-scheme='{scheme}'\n")
        env.update({"GSETTINGS_BACKEND": "keyfile", "ADW_DISABLE_PORTAL": "1"})
        # The app's own texts (accessible names the tests look for) in English whatever locales the machine
        # has; a test of the translations names its language in env.
        env["LANGUAGE"] = "en"
        env.update(self.extra_env)
        self.app_output = open(os.path.join(self.output, "app-output.log"), "w")
        self.app_started = time.monotonic()
        self.app = subprocess.Popen([self.app_binary], env=env, stdout=self.app_output, stderr=subprocess.STDOUT)
        wait_until("the app's window", self._window_ready, timeout=30)
        self.window_shown = time.monotonic()
        if tuple(self.window_size) != DEFAULT_WINDOW_SIZE:
            self._resize_window()

    def _resize_window(self):
        """Resizes the app's window (at the default size until now) as a window manager would."""
        listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
        default = "%dx%d" % DEFAULT_WINDOW_SIZE
        ids = [int(match.group(1), 16) for match in re.finditer(r"^\s*(0x[0-9a-f]+) .*\s" + default + r"\+", listing, re.M)]
        if not ids:
            raise UiTestFailure("the app's window is not on the screen at its default size")
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(None)
        if not display:
            raise UiTestFailure("cannot open the X display")
        width, height = self.window_size
        xlib.XResizeWindow(display, ids[-1], width, height)
        xlib.XCloseDisplay(display)
        time.sleep(1.0)

    def _window_ready(self):
        if self.app.poll() is not None:
            raise UiTestFailure(f"the app ended with status {self.app.returncode}")
        # The logo button is there once the window has been built.
        home = self.own_text("Home")
        return any(node.role == "push button" and node.name == home for node in self.tree())

    def own_text(self, text):
        """One of the app's own texts in the language the session gives the app (the build's catalogues)."""
        language = self.extra_env.get("LANGUAGE", "en")
        locale_dir = os.path.join(os.path.dirname(os.path.dirname(self.app_binary)), "locale")
        return gettext.translation("zelk", locale_dir, languages=language.split(":"), fallback=True).gettext(text)

    def _stop(self):
        for process in (self.app, self.shop):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if getattr(self, "app_output", None):
            self.app_output.close()
        shutil.rmtree(self.home, ignore_errors=True)

    # ---- the accessibility tree

    def tree(self):
        """A fresh look at the app's accessibility tree: every node, depth first."""
        return [Node(*entry) for entry in _tree_tool("tree", self.app.pid)]

    def find_all(self, role=None, name=None):
        def matches(node):
            if role is not None and node.role != role:
                return False
            if name is None:
                return True
            return name(node.name) if callable(name) else node.name == name
        return [node for node in self.tree() if matches(node)]

    def find(self, role=None, name=None, what=None, timeout=STEP_TIMEOUT):
        """The first accessible with that role and name (a text, or a test on the text), once it is there."""
        return wait_until(what or f"{role or 'anything'} named {name!r}",
                          lambda: next(iter(self.find_all(role, name)), None), timeout)

    def gone(self, role=None, name=None, what=None, timeout=STEP_TIMEOUT):
        wait_until(what or f"{role or 'anything'} named {name!r} to go", lambda: not self.find_all(role, name), timeout)

    def _act(self, node, *action):
        """Runs an action on the node, unless the tree changed under it; true when it ran."""
        return _tree_tool("act", self.app.pid, json.dumps(node.path), node.role, node.name, *action)

    def press(self, name, role="push button", timeout=STEP_TIMEOUT):
        """Clicks a control through its accessible action, as a screen reader would."""
        return wait_until(f"to press {role} {name!r}",
                          lambda: next((node for node in self.find_all(role, name) if self._act(node, "click")), None),
                          timeout)

    def set_text(self, node, text):
        """Replaces an entry's text, as typing it would."""
        if not self._act(node, "set-text", text):
            raise UiTestFailure(f"could not set the text of {node}")

    def extents(self, node):
        """x, y, width, height of the node in window coordinates."""
        return _tree_tool("extents", self.app.pid, json.dumps(node.path), node.role, node.name)

    # ---- the web page (not in the accessibility tree)

    def web_view_extents(self):
        return self.extents(self.find(name=self.own_text("Shop page"), what="the web view"))

    def click_at(self, x, y):
        """A real pointer click (synthetic X input) at window coordinates; the window sits at the screen's
        top left."""
        Atspi.generate_mouse_event(int(x), int(y), "abs")
        time.sleep(0.05)
        Atspi.generate_mouse_event(int(x), int(y), "b1c")
        time.sleep(0.3)

    def move_pointer(self, x, y):
        """Moves the pointer over the window without clicking; keys then go to the window."""
        Atspi.generate_mouse_event(int(x), int(y), "abs")
        time.sleep(0.1)

    def press_key(self, keysym_name, times=1):
        keysym = {"Tab": 0xFF09, "Return": 0xFF0D, "Escape": 0xFF1B, "slash": 0x2F}[keysym_name]
        for _ in range(times):
            Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
            # The web process takes keys in turn, after what came before (a click) has been handled.
            time.sleep(0.3)

    def find_colour_in_page(self, rgb, tolerance=10):
        """The centre (window coordinates) of the topmost block of this colour in the page, or None."""
        x0, y0, width, height = self.web_view_extents()
        shot = os.path.join(self.output, ".page-scan.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        raw = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x0}+{y0}", "+repage", "-depth", "8",
                              "rgb:-"], check=True, capture_output=True).stdout
        os.unlink(shot)

        def hit(x, y):
            index = (y * width + x) * 3
            return all(abs(raw[index + channel] - rgb[channel]) <= tolerance for channel in range(3))

        for y in range(height):
            row = [x for x in range(0, width, 2) if hit(x, y)]
            if len(row) >= 10:
                bottom = y
                while bottom + 1 < height and hit(row[len(row) // 2], bottom + 1):
                    bottom += 1
                return x0 + (row[0] + row[-1]) // 2, y0 + (y + bottom) // 2
        return None

    # ---- the shop's side

    def requests(self):
        if not os.path.exists(self.shop_log):
            return []
        with open(self.shop_log, encoding="utf-8") as log:
            return [ShopRequest(line.rstrip("\n")) for line in log if line.strip()]

    def wait_for_request(self, what, predicate, after=0, timeout=STEP_TIMEOUT):
        """The first request past the first `after` ones that satisfies predicate."""
        return wait_until(what, lambda: next((r for r in self.requests()[after:] if predicate(r)), None), timeout)

    def control(self, action):
        request = urllib.request.Request(f"{self.shop_url}/_control/{action}", data=b"", method="POST")
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.read()

    def settings(self):
        """The shop's settings document, as the app gets it."""
        with urllib.request.urlopen(self.shop_url + "/appsettings.json", timeout=5) as answer:
            return json.loads(answer.read().decode("utf-8"))

    # ---- evidence

    def screenshot(self, label):
        path = os.path.join(self.output, f"{label}.png")
        width, height = self.window_size
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+0+0", "+repage", path], check=True)
        return path

    def wait_for_page_loaded(self, timeout=STEP_TIMEOUT):
        """Waits until no load runs: the progress overlay (named "Loading") has been gone for a moment."""
        def settled():
            if self.find_all(name="Loading"):
                return False
            time.sleep(0.3)
            return not self.find_all(name="Loading")
        wait_until("the page to finish loading", settled, timeout)


def _tool_find_app(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        candidate = desktop.get_child_at_index(index)
        try:
            if candidate is not None and candidate.get_process_id() == pid:
                return candidate
        except Exception:
            continue
    return None


def _tool_walk(node, path):
    try:
        role, name, count = node.get_role_name(), node.get_name() or "", node.get_child_count()
    except Exception:  # gone while walked
        return
    yield path, role, name
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except Exception:
            child = None
        if child is not None:
            yield from _tool_walk(child, path + [index])


def _tool_resolve(app, path, role, name):
    node = app
    for index in path:
        if node is None or index >= node.get_child_count():
            return None
        node = node.get_child_at_index(index)
    if node is None or node.get_role_name() != role or (node.get_name() or "") != name:
        return None
    return node


def _tool(arguments):
    """The tree tool: `tree PID` prints every node; `act PID PATH ROLE NAME click|set-text [TEXT]` and
    `extents PID PATH ROLE NAME` act on one node, if it is still the one named."""
    command, pid = arguments[0], int(arguments[1])
    app = _tool_find_app(pid)
    if command == "tree":
        print(json.dumps(list(_tool_walk(app, [])) if app is not None else []))
        return
    node = _tool_resolve(app, json.loads(arguments[2]), arguments[3], arguments[4]) if app else None
    if command == "extents":
        box = node.get_extents(Atspi.CoordType.WINDOW) if node else None
        print(json.dumps([box.x, box.y, box.width, box.height] if box else None))
    elif command == "act":
        done = False
        if node is not None and arguments[5] == "click":
            done = node.do_action(0)
        elif node is not None and arguments[5] == "set-text":
            done = node.set_text_contents(arguments[6])
        print(json.dumps(bool(done)))


def run(test):
    """Runs one test function, prints its outcome and time, and exits with its status."""
    started = time.monotonic()
    try:
        test()
    except UiTestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"ok ({time.monotonic() - started:.1f} s)")


if __name__ == "__main__":
    _tool(sys.argv[1:])
