# SPDX-License-Identifier: GPL-3.0-or-later
"""The UI tests' harness: drives the real app the way a user does and checks what the user sees and what
the shop received.

A test is a file tests/ui/test_NAME.py (CMake makes it the test ui_NAME; no list to edit) that runs one
function through zelkui.run:

    import zelkui

    def test():
        with zelkui.Session("NAME", lang="en_GB.UTF-8") as session:
            session.wait_for_page("/en-GB")                       # the start page has loaded
            seen = session.mark()
            session.press("Products")                             # a control, by its accessible name
            session.wait_for_request("the products page", lambda r: r.target == "/en-GB/products", after=seen)
            session.wait_for_page("/en-GB/products")
            session.click_element("add-1")                        # an element of the page, by its id
            session.find(name="Basket, 1 item", what="the badge")

    if __name__ == "__main__":
        zelkui.run(test)

Run one by hand from a build folder:  ctest --test-dir build-tests -R ui_NAME --output-on-failure
(the test's screenshots, the app's output and the shop's request log land in tests/ui/output/NAME/).

What a Session gives:
- its own demo shop (on a free port, with its test hooks on) and its own app with a private home and
  XDG folders; the test runs inside scripts/with-display.sh, so the X server and the D-Bus session are
  its own too, and any number of UI tests can run at the same time;
- the app's controls through AT-SPI: find / find_all / gone (by role and accessible name, a text or a
  test on the text), press (the control's action, as a screen reader would), set_text, extents, text;
- the page inside the web view, which is not in the accessibility tree, through the shop's test hooks:
  every page reports where its elements with an id lie (demoshop/README.md lists the ids), so
  page_layout, latest_layout, element_box, click_element and wait_for_page work from those reports, never
  from screenshots or from counting Tab presses;
- the shop's side: requests() (the request log, each line with the time it arrived), mark() and
  wait_for_request(after=...) for "a request since then", control() for the fault switches,
  set_cookie() for a cookie the shop sends with its next answer, settings() for the settings document;
- real input where it matters: click_at, click_button (a pointer click on a control, which an overlay
  would stop), move_pointer, press_key;
- screenshot(label) into the output folder; on a failure, a screenshot and the request log's tail.
- Session options: lang, env (added to the app's environment), window_size, style ("dark"),
  settings_url, shop_args (the shop's command line), subfolder (for a test's later sessions); own_text()
  gives one of the app's own texts in the session's language.

Waiting: every step waits for a condition (wait_until, and everything built on it), up to STEP_TIMEOUT
seconds, never for a fixed time. Something that must NOT happen is checked by order rather than by
waiting: make a later thing happen that must come after it, then look at the log (see
test_no_connection.py). Time limits that the app promises (a badge "at once", the window within 2 s) go
through scaled(): ZELK_UI_TIME_SCALE (set for the sanitizer build, which runs slower) and the machine's
load per processor stretch them. The load is the kernel's count of runnable tasks, sampled while the
measured time ran (scaled(limit, since=start)): the load average trails by a minute, and tests started
together would find it low while they compete. Every wait's time-out (STEP_TIMEOUT or the one given) takes
ZELK_UI_TIME_SCALE too. Measure such a time with find_timed or wait_until_timed, which leave out the
harness's own time to look.

AT-SPI's client library keeps what it has read of an application and does not notice widgets that GTK 4.8
hides again, so every look at the tree, and every action on it, runs in a process of its own that starts
with nothing cached: a child forked for that look by the tree tool's server (this file run as a program
with `serve`), which has loaded the libraries once.

The environment names the programs and the output folder: ZELK_APP, ZELK_DEMO_SHOP, ZELK_UI_OUTPUT.
"""

import atexit
import collections
import ctypes
import gettext
import importlib
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APP_NAME = "zelk"
# The window's size as the layout gives it.
DEFAULT_WINDOW_SIZE = (390, 844)
TIME_SCALE = float(os.environ.get("ZELK_UI_TIME_SCALE") or 1)
STEP_TIMEOUT = 15.0  # seconds; every wait multiplies its time-out by TIME_SCALE


def scaled(seconds, since=None):
    """A time limit of the app's, stretched for slower builds (ZELK_UI_TIME_SCALE) and for a machine with
    more runnable work than processors, where the app gets only its share of the time: by the load per
    processor while the measured time ran (since, a time.monotonic() value, until now), or else by the
    higher of the last minute's and the last few seconds'."""
    return seconds * TIME_SCALE * max(1.0, _load.per_processor(since))


class _RunnableSampler:
    """How many tasks the machine had runnable (the kernel's count, /proc/loadavg), sampled ten times a
    second from the first Session on. The load average trails by a minute: 20 tests that start at the same
    moment find it near zero while they compete for the processors, so a time measured now is judged by the
    load that was there while it ran."""

    INTERVAL = 0.1
    KEPT = 600  # samples: the last minute

    def __init__(self):
        self.samples = collections.deque(maxlen=self.KEPT)  # (time.monotonic(), runnable)
        self.lock = threading.Lock()
        self.thread = None

    def start(self):
        with self.lock:
            if self.thread is None:
                self.thread = threading.Thread(target=self._run, name="load sampler", daemon=True)
                self.thread.start()

    def _run(self):
        while True:
            self._sample()
            time.sleep(self.INTERVAL)

    def _sample(self):
        try:
            with open("/proc/loadavg") as loadavg:
                runnable = int(loadavg.read().split()[3].split("/")[0])
        except (OSError, IndexError, ValueError):
            return None
        with self.lock:
            self.samples.append((time.monotonic(), runnable))
        return runnable

    def per_processor(self, since=None):
        processors = os.cpu_count() or 1
        now = self._sample()  # the moment of asking counts too
        with self.lock:
            begin = since if since is not None else time.monotonic() - 5
            recent = [runnable for at, runnable in self.samples if at >= begin]
        if not recent and now is not None:
            recent = [now]
        measured = sum(recent) / len(recent) / processors if recent else 0.0
        if since is not None:
            return measured
        return max(measured, os.getloadavg()[0] / processors)


_load = _RunnableSampler()


def clock():
    """The wall time as the shop's request log writes it (UTC), to line up a test's steps with the log."""
    now = time.time()
    return time.strftime("%H:%M:%S", time.gmtime(now)) + f".{int(now * 1000) % 1000:03d}"


# Whether the app's screens are libadwaita's navigation pages (1.4 and later), which leave a covered screen
# out of the accessibility tree.
NAVIGATION_PAGES = os.environ.get("ZELK_NAVIGATION_PAGES") == "1"


class UiTestFailure(AssertionError):
    pass


def stand_in_url_handler(folder, scheme):
    """Makes a private data folder (for XDG_DATA_HOME) whose default application for scheme: URLs is a
    stand-in program that adds each URL it is given to a file, one line a launch. Returns that file's path
    (absent until the first launch)."""
    applications = os.path.join(folder, "applications")
    os.makedirs(applications)
    calls = os.path.join(folder, f"{scheme}-calls")
    program = os.path.join(folder, f"{scheme}-handler")
    with open(program, "w") as script:
        script.write(f'#!/bin/sh\necho "$1" >> "{calls}"\n')
    os.chmod(program, 0o755)
    with open(os.path.join(applications, f"zelk-test-{scheme}.desktop"), "w") as entry:
        entry.write(f"[Desktop Entry]\nType=Application\nName=Test {scheme} handler\n"
                    f"Exec={program} %u\nMimeType=x-scheme-handler/{scheme};\nNoDisplay=true\n")
    with open(os.path.join(applications, "mimeapps.list"), "w") as defaults:
        defaults.write(f"[Default Applications]\nx-scheme-handler/{scheme}=zelk-test-{scheme}.desktop\n")
    return calls


def wait_until(what, predicate, timeout=STEP_TIMEOUT, interval=0.05):
    """Polls predicate until it gives a true value, which is returned; fails after timeout seconds."""
    return wait_until_timed(what, predicate, timeout, interval)[0]


def wait_until_timed(what, predicate, timeout=STEP_TIMEOUT, interval=0.05):
    """As wait_until, and also when (time.monotonic()) the look that saw the value began: a look at the
    tree takes a while on a busy machine, and a time the app promises is measured without it."""
    timeout *= TIME_SCALE
    deadline = time.monotonic() + timeout
    while True:
        began = time.monotonic()
        value = predicate()
        if value:
            return value, began
        if time.monotonic() > deadline:
            raise UiTestFailure(f"timed out after {timeout:.0f} s waiting for {what} (at {clock()} UTC)")
        time.sleep(interval)


class Node:
    """One accessible as a fresh look at the tree saw it: where it is (child indices from the app), its
    role and its name."""

    def __init__(self, path, role, name):
        self.path, self.role, self.name = path, role, name

    def __repr__(self):
        return f"{self.role} {self.name!r} at {self.path}"


class _TreeTool:
    """This file run as the tree tool's server (`serve`), one per test process, started at the first look:
    it loads the libraries once and forks a child for every look, which starts with nothing of the tree
    cached, as a new process would, without a process's start-up (most of a look's cost; twenty tests at
    once spent more processor time on starting lookers than the apps did)."""

    def __init__(self):
        self.process = None
        self.lock = threading.Lock()

    def __call__(self, *arguments):
        with self.lock:
            if self.process is None or self.process.poll() is not None:
                self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve"],
                                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                atexit.register(self.close)
            try:
                self.process.stdin.write(json.dumps([str(argument) for argument in arguments]) + "\n")
                self.process.stdin.flush()
                line = self.process.stdout.readline()  # the server keeps each look to LOOK_LIMIT
            except BrokenPipeError:
                line = ""
            if not line:
                raise UiTestFailure("the accessibility tree tool's server ended")
        reply = json.loads(line)
        if "error" in reply:
            raise UiTestFailure(f"the accessibility tree tool failed: {reply['error'].strip()[-500:]}")
        return reply["result"]


    def close(self):
        """Ends the server (it ends with its input)."""
        with self.lock:
            if self.process is not None:
                self.process.stdin.close()
                try:
                    self.process.wait(timeout=LOOK_LIMIT)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
                self.process = None


_tree_tool = _TreeTool()


class ShopRequest:
    """One line of the shop's request log: time (seconds of the day, UTC), method, target and the headers
    the log keeps."""

    _LINE = re.compile(r'(\d\d):(\d\d):(\d\d\.\d{3}) (\S+) (\S+) user-agent=(-|"(.*?)") cookie=(-|"(.*?)") '
                       r'accept-encoding=(-|"(.*?)")$')

    def __init__(self, line):
        self.line = line
        match = self._LINE.match(line)
        if not match:
            raise UiTestFailure(f"unreadable request log line: {line!r}")
        self.time = int(match.group(1)) * 3600 + int(match.group(2)) * 60 + float(match.group(3))
        self.method, self.target = match.group(4), match.group(5)
        self.user_agent = match.group(7)
        self.cookie = match.group(9)
        self.accept_encoding = match.group(11)

    def layout_report(self):
        """The page layout this request reported (the pages' test hook), or None."""
        if self.method != "POST" or not self.target.startswith("/_control/layout?report="):
            return None
        return json.loads(urllib.parse.unquote(self.target.split("=", 1)[1]))

    def is_page(self):
        """A page load of the web view (not the settings, the APIs, static files or the control endpoint)."""
        path = self.target.split("?", 1)[0]
        return self.method == "GET" and not path.startswith(("/appsettings.json", "/api/", "/static/", "/_control/",
                                                             "/favicon"))

    def __repr__(self):
        return self.line


class Layout:
    """Where a page's elements with an id lay in the viewport when it reported (CSS pixels, which are
    the web view's pixels)."""

    def __init__(self, report):
        self.path = report["path"]
        self.viewport = tuple(report["viewport"])
        self.elements = {key: tuple(box) for key, box in report["elements"].items()}

    def __repr__(self):
        return f"layout of {self.path} at {self.viewport}: {sorted(self.elements)}"


class OwnText(str):
    """An app's own text, equal to any of its forms (its English one and its translations)."""

    def __new__(cls, text, forms):
        made = super().__new__(cls, text)
        made.forms = frozenset(forms)
        return made

    def __eq__(self, other):
        return other in self.forms if isinstance(other, str) else NotImplemented

    def __ne__(self, other):
        return not self == other

    __hash__ = str.__hash__


class Session:
    """One run of the demo shop and the app. Use as a context manager; on failure it saves a screenshot
    and the app's output into the test's output folder."""

    def __init__(self, test_name, lang="en_GB.UTF-8", window_size=(390, 844), shop_args=(), subfolder=None,
                 env=None, settings_url=None, style="light", home=None):
        """shop_args go to the demo shop's command line; a test with several sessions gives the later ones a
        subfolder of its output folder; env adds variables to the app's environment ("{shop}" in a value
        is the shop's URL); settings_url, given the
        shop's URL, names another settings service; home is the folder of an earlier session to start in
        again. style "dark" is the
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
        # A home given by the test (a later start of the app) is the test's to remove.
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="zelk-ui-home-")
        self.shop_log = os.path.join(self.output, "shop-requests.log")
        self.shop = None
        self.app = None
        self.shop_url = None
        self.started = time.monotonic()
        _load.start()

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
            print(f"{self.test_name}: FAILED after {time.monotonic() - self.started:.1f} s, at {clock()} UTC",
                  file=sys.stderr)
            traceback.print_exception(kind, value, trace)
            try:
                with open(self.shop_log, encoding="utf-8") as log:
                    tail = log.readlines()[-12:]
                print("the shop's last requests:\n" + "".join(line[:300].rstrip("\n") + "\n" for line in tail),
                      file=sys.stderr)
            except OSError:
                pass
            try:
                self.screenshot("failure")
            except Exception as error:  # the display may be gone already
                print(f"no failure screenshot: {error}", file=sys.stderr)
        self._stop()
        return False

    def _start_shop(self):
        self.shop = subprocess.Popen(
            [self.shop_binary, "--port", "0", "--log", self.shop_log, "--test-hooks", *self.shop_args],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + scaled(10)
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
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            scheme = "prefer-dark" if self.style == "dark" else "default"
            keyfile.write(f"[org/gnome/desktop/interface]\ncolor-scheme='{scheme}'\n")
        env.update({"GSETTINGS_BACKEND": "keyfile", "ADW_DISABLE_PORTAL": "1"})
        # The app's own texts (accessible names the tests look for) in English whatever locales the machine
        # has; a test of the translations names its language in env.
        env["LANGUAGE"] = "en"
        # "{shop}" in a value stands for the shop's URL, known only now.
        env.update({name: value.replace("{shop}", self.shop_url) for name, value in self.extra_env.items()})
        self.app_output = open(os.path.join(self.output, "app-output.log"), "w")
        self.app_started = time.monotonic()
        self.app = subprocess.Popen([self.app_binary], env=env, stdout=self.app_output, stderr=subprocess.STDOUT)
        self._window_seen = wait_until_timed("the app's window", self._window_ready, timeout=scaled(30))[1]
        self.window_shown = self._window_seen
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
        def resized():
            box = self.extents(self.find(role="frame"))  # None when the tree changed under the look
            return box is not None and tuple(box[2:]) == (width, height)
        wait_until(f"the window at {width}x{height}", resized)

    def _window_ready(self):
        if self.app.poll() is not None:
            raise UiTestFailure(f"the app ended with status {self.app.returncode}")
        # The logo button is there once the window has been built.
        home = self.own_text("Home")
        return any(node.role == "push button" and node.name == home for node in self.tree())

    def own_text(self, text):
        """One of the app's own texts. The app speaks the language of the shop's current locale, so the text
        matches (==) its English form and every catalogue's; a session whose env names LANGUAGE gets the
        text in that language alone (the build's catalogues)."""
        locale_dir = os.path.join(os.path.dirname(os.path.dirname(self.app_binary)), "locale")
        language = self.extra_env.get("LANGUAGE")
        if language:
            return gettext.translation("zelk", locale_dir, languages=language.split(":"), fallback=True).gettext(text)
        forms = {text}
        for code in os.listdir(locale_dir) if os.path.isdir(locale_dir) else ():
            forms.add(gettext.translation("zelk", locale_dir, languages=[code], fallback=True).gettext(text))
        return OwnText(text, forms)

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
        if self.own_home:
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
        return self.find_timed(role, name, what, timeout)[0]

    def find_timed(self, role=None, name=None, what=None, timeout=STEP_TIMEOUT):
        """As find, and also when the look that found it began (see wait_until_timed)."""
        return wait_until_timed(what or f"{role or 'anything'} named {name!r}",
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

    def text(self, node):
        """The whole accessible text of a node (a text view's, which the tree's names leave out); None when
        the tree changed under it or the node has no text."""
        return _tree_tool("text", self.app.pid, json.dumps(node.path), node.role, node.name)

    # ---- the web page (not in the accessibility tree)

    def web_view_extents(self):
        return self.extents(self.find(name=self.own_text("Shop page"), what="the web view"))

    def click_at(self, x, y):
        """A real pointer click (synthetic X input) at window coordinates; the window sits at the screen's
        top left. The X server delivers the events in order, so what comes next (a key, another click)
        reaches the app after this click."""
        Atspi.generate_mouse_event(int(x), int(y), "abs")
        Atspi.generate_mouse_event(int(x), int(y), "b1c")

    def click_button(self, name, role="push button"):
        """A real pointer click on the middle of a control, as a user makes it (an AT-SPI action would pass
        any overlay)."""
        x, y, width, height = self.extents(self.find(role=role, name=name))
        self.click_at(x + width // 2, y + height // 2)

    def move_pointer(self, x, y):
        """Moves the pointer over the window without clicking; keys then go to the window."""
        Atspi.generate_mouse_event(int(x), int(y), "abs")

    def press_key(self, keysym_name, times=1):
        keysym = {"Tab": 0xFF09, "ISO_Left_Tab": 0xFE20, "Return": 0xFF0D, "Escape": 0xFF1B, "slash": 0x2F, "End": 0xFF57,
                  "Home": 0xFF50}[keysym_name]
        for _ in range(times):
            Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)

    # ---- the page, through the shop's test hooks

    def latest_layout(self, path=None):
        """The latest layout report of the page at `path`, or else of the last page the shop served, at
        whatever viewport size (a zoomed page has a smaller one); None before it has reported."""
        requests = self.requests()
        pages = [index for index, request in enumerate(requests) if request.is_page()]
        wanted = path
        if wanted is None:
            if not pages:
                return None
            wanted, start = requests[pages[-1]].target, pages[-1]
        else:
            start = max((index for index in pages if requests[index].target == wanted), default=0)
        reports = [r.layout_report() for r in requests[start:]]
        reports = [report for report in reports if report is not None and report["path"] == wanted]
        return Layout(reports[-1]) if reports else None

    def page_layout(self, path=None, timeout=STEP_TIMEOUT):
        """The layout of the page the web view shows, once it has reported at the web view's size: of the
        page at `path`, or else of the last page the shop served."""
        def current():
            layout = self.latest_layout(path)
            if layout is None:
                return None
            width, height = self.web_view_extents()[2:]
            return layout if layout.viewport == (width, height) else None
        return wait_until(f"the layout of the page {path or '(the last served)'}", current, timeout)

    def wait_for_page(self, path=None, timeout=STEP_TIMEOUT):
        """Waits until the page (at `path`, or the last one the shop served) has loaded and been laid out
        and no load runs any more (the progress overlay, named "Loading", is gone); its layout."""
        layout = self.page_layout(path, timeout)
        self.gone(name=self.own_text("Loading"), what="the progress overlay to go", timeout=timeout)
        return layout

    def wait_for_page_loaded(self, timeout=STEP_TIMEOUT):
        """Waits until the last page the shop served has loaded and no load runs."""
        return self.wait_for_page(None, timeout)

    def element_box(self, element, path=None):
        """x, y, width, height in window coordinates of the page element with that id (or the first whose
        id passes the test), once the page has reported it in view."""
        def box():
            layout = self.page_layout(path)
            if callable(element):
                key = next((key for key in layout.elements if element(key)), None)
            else:
                key = element if element in layout.elements else None
            if key is None:
                return None
            x0, y0 = self.web_view_extents()[:2]
            x, y, width, height = layout.elements[key]
            return x0 + x, y0 + y, width, height
        return wait_until(f"the page element {element!r} in view", box)

    def click_element(self, element, path=None):
        """A real pointer click on the middle of a page element (an id, or a test on the ids)."""
        x, y, width, height = self.element_box(element, path)
        self.click_at(x + width / 2, y + height / 2)

    # ---- the shop's side

    def requests(self):
        if not os.path.exists(self.shop_log):
            return []
        with open(self.shop_log, encoding="utf-8") as log:
            return [ShopRequest(line.rstrip("\n")) for line in log if line.strip()]

    def mark(self):
        """How many requests the shop has logged so far: wait_for_request(after=...) looks past them."""
        return len(self.requests())

    def wait_for_request(self, what, predicate, after=0, timeout=STEP_TIMEOUT):
        """The first request past the first `after` ones that satisfies predicate."""
        return wait_until(what, lambda: next((r for r in self.requests()[after:] if predicate(r)), None), timeout)

    def control(self, action):
        request = urllib.request.Request(f"{self.shop_url}/_control/{action}", data=b"", method="POST")
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.read()

    def set_cookie(self, name, value, max_age=None):
        """The shop's next answer to the app sets this cookie (max_age=0 removes it)."""
        query = urllib.parse.urlencode({"name": name, "value": value, **({"max-age": max_age} if max_age is not None
                                                                          else {})})
        return self.control("set-cookie?" + query)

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


# Role names as the tests write them. at-spi2-core 2.52 (Debian 13) calls a push button "button".
_ROLE_NAMES = {"button": "push button"}


def role_name(node):
    """The accessible's role by the name the tests use, whatever the AT-SPI version calls it."""
    role = node.get_role_name()
    return _ROLE_NAMES.get(role, role)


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
        role, name, count = role_name(node), node.get_name() or "", node.get_child_count()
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
    if node is None or role_name(node) != role or (node.get_name() or "") != name:
        return None
    return node


def _tool(arguments):
    """The tree tool: `tree PID` gives every node; `act PID PATH ROLE NAME click|set-text [TEXT]`,
    `extents PID PATH ROLE NAME` and `text PID PATH ROLE NAME` act on one node, if it is still the one
    named; `look PID MODULE [ARG...]` gives what MODULE.look(app, ARG...) finds, for a look of a test's own
    module here (a fresh one too)."""
    command, pid = arguments[0], int(arguments[1])
    app = _tool_find_app(pid)
    if command == "tree":
        return list(_tool_walk(app, [])) if app is not None else []
    if command == "look":
        return importlib.import_module(arguments[2]).look(app, *arguments[3:])
    node = _tool_resolve(app, json.loads(arguments[2]), arguments[3], arguments[4]) if app else None
    if command == "extents":
        box = node.get_extents(Atspi.CoordType.WINDOW) if node else None
        return [box.x, box.y, box.width, box.height] if box else None
    if command == "text":
        text = node.get_text_iface() if node else None
        # Called through the interface: newer Atspi's Accessible has a get_text() of its own.
        return Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text)) if text else None
    if command == "act":
        done = False
        if node is not None and arguments[5] == "click":
            done = node.do_action(0)
        elif node is not None and arguments[5] == "set-text":
            done = node.set_text_contents(arguments[6])
        return bool(done)
    raise ValueError(f"no tree tool command {command!r}")


LOOK_LIMIT = 20  # seconds one look may take


def _serve():
    """The tree tool's server: one look per line of JSON arguments on standard input, one line of JSON
    ({"result": ...} or {"error": ...}) per look on standard output, until standard input ends. This
    process never talks to the accessibility bus itself, so each forked child starts with nothing cached."""
    for line in sys.stdin:
        reader, writer = os.pipe()
        child = os.fork()
        if child == 0:
            os.close(reader)
            try:
                answer = {"result": _tool(json.loads(line))}
            except BaseException:
                answer = {"error": traceback.format_exc()}
            with os.fdopen(writer, "w") as out:
                out.write(json.dumps(answer))
            os._exit(0)
        os.close(writer)
        received = []
        deadline = time.monotonic() + LOOK_LIMIT
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([reader], [], [], left)[0]:
                os.kill(child, 9)
                reply = json.dumps({"error": f"a look took longer than {LOOK_LIMIT} s"})
                break
            chunk = os.read(reader, 1 << 16)
            if not chunk:
                reply = b"".join(received).decode("utf-8") or json.dumps({"error": "the look ended without an answer"})
                break
            received.append(chunk)
        os.close(reader)
        os.waitpid(child, 0)
        sys.stdout.write(reply + "\n")
        sys.stdout.flush()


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
    if sys.argv[1:] == ["serve"]:
        _serve()
    else:
        print(json.dumps(_tool(sys.argv[1:])))
