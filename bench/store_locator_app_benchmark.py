#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The store locator at scale, as a shopper meets it: the real app against the demo shop with a generated
store directory of each size, driven through AT-SPI. For each size it prints the time from the tap on
"find stores" (just before the accessibility action) to the first frame that draws markers (the app's
own report on the monotonic clock, ZELK_MAP_REPORT), the longest stretch the main thread ran without
a pause (its processor time, from /proc/PID/task/PID/schedstat sampled every millisecond) while loading,
while zooming out three steps, and after the first keystroke in the list's search, and the UI process's
resident memory before opening, once loaded, after leaving, and after opening and leaving once more.

Needs a display: run it under scripts/with-display.sh, from the repository:
    scripts/with-display.sh bench/store_locator_app_benchmark.py [--build build-tests] [--sizes 100,100000]
        [--no-position]
It reports; it judges nothing (the figures are for the reader, beside the 100-store baseline).
"""

import argparse
import os
import re
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "ui"))
import zelkui  # noqa: E402

POSITION = "59.3293,18.0686"
# A stretch counts as one block while the thread ran at least this share of each sampled millisecond.
BUSY_SHARE = 0.8


class MainThreadSampler:
    """The main thread's processor time, sampled every millisecond; blocks are the runs of busy samples."""

    def __init__(self, pid):
        self.path = f"/proc/{pid}/task/{pid}/schedstat"
        self.samples = []  # (monotonic seconds, cpu nanoseconds)
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            try:
                with open(self.path) as stat:
                    cpu = int(stat.read().split()[0])
            except (OSError, ValueError, IndexError):
                return
            self.samples.append((time.monotonic(), cpu))
            time.sleep(0.001)

    def longest_block(self, begin, end):
        """The processor time in ms of the longest busy run between two monotonic moments."""
        longest = current = 0.0
        previous = None
        for at, cpu in self.samples:
            if at < begin or at > end:
                previous = (at, cpu)
                continue
            if previous is not None:
                wall = at - previous[0]
                used = (cpu - previous[1]) / 1e9
                if wall > 0 and used >= BUSY_SHARE * wall:
                    current += used
                else:
                    current = used if used >= BUSY_SHARE * wall else 0.0
                longest = max(longest, current)
            previous = (at, cpu)
        return longest * 1000

    def quiet_since(self, seconds):
        """True when the last seconds had no busy stretch over 20 ms."""
        now = time.monotonic()
        return self.longest_block(now - seconds, now) < 20

    def stop(self):
        self.running = False


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


DRAWN = re.compile(r"map: markers drawn at (\d+) us")
CLUSTER_NAME = re.compile(r"^\d+ stores?$")


def is_marker(node):
    """A store's pin (named by the store) or a cluster ("12 stores"); not the bar's "Find stores"."""
    return node.role == "push button" and (node.name.startswith("Zelk ") or bool(CLUSTER_NAME.match(node.name)))


def measure(size, position):
    env = {"ZELK_TILE_URL": "http://127.0.0.1:9/{z}/{x}/{y}.png", "ZELK_MAP_REPORT": "1"}
    if position:
        env["ZELK_LOCATION"] = POSITION
    figures = {}
    with zelkui.Session(f"store_locator_benchmark", shop_args=["--generated-stores", str(size)], env=env,
                        subfolder=f"{size}-{'position' if position else 'none'}") as session:
        bar = session.settings()["en-GB"]["menu"][0]
        session.wait_for_page_loaded()
        time.sleep(1.5)
        pid = session.app.pid
        figures["rss before"] = rss_mb(pid)
        sampler = MainThreadSampler(pid)

        log = os.path.join(session.output, "app-output.log")

        def drawn_since(tapped):
            """The monotonic moment of the app's first "markers drawn" report after tapped, or None."""
            with open(log, errors="replace") as output:
                for line in output:
                    match = DRAWN.search(line)
                    if match and int(match.group(1)) / 1e6 >= tapped:
                        return int(match.group(1)) / 1e6
            return None

        def open_store_locator(reported=True):
            tapped = time.monotonic()
            session.press(bar["stores"]["title"])
            drawn = None
            if reported:
                drawn = zelkui.wait_until("the first markers", lambda: drawn_since(tapped), timeout=120)
            # And in the accessibility tree, as a screen reader finds them.
            zelkui.wait_until("markers in the tree", lambda: any(is_marker(n) for n in session.tree()), timeout=60)
            zelkui.wait_until("the main thread to settle", lambda: sampler.quiet_since(1.0), timeout=120)
            return tapped, drawn

        tapped, drawn = open_store_locator()
        figures["first markers s"] = drawn - tapped
        figures["block loading ms"] = sampler.longest_block(tapped, time.monotonic())
        figures["rss loaded"] = rss_mb(pid)

        begin = time.monotonic()
        for _ in range(3):
            session.press("Zoom out")
            time.sleep(0.6)
        figures["block zooming ms"] = sampler.longest_block(begin, time.monotonic())

        search = session.find(role="entry", name="Search stores", what="the list's search field")
        begin = time.monotonic()
        session.set_text(search, "a")
        time.sleep(1.0)
        figures["block keystroke ms"] = sampler.longest_block(begin, time.monotonic())
        session.set_text(search, "")
        time.sleep(0.5)

        session.press(bar["products"]["title"])
        time.sleep(2.5)
        figures["rss left"] = rss_mb(pid)
        open_store_locator(reported=False)
        session.press(bar["products"]["title"])
        time.sleep(2.5)
        figures["rss left again"] = rss_mb(pid)
        sampler.stop()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-tests")
    parser.add_argument("--sizes", default="100,1000,100000,138000")
    parser.add_argument("--no-position", action="store_true")
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)
    os.environ.setdefault("ZELK_APP", os.path.join(build, "app", "zelk"))
    os.environ.setdefault("ZELK_DEMO_SHOP", os.path.join(build, "demoshop", "zelk-demo-shop"))
    os.environ.setdefault("ZELK_UI_OUTPUT", os.path.join(build, "bench-output", "store-locator"))
    position = not arguments.no_position
    print(f"load average at start: {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors; "
          f"position: {'fixed' if position else 'none'}")
    for size in (int(s) for s in arguments.sizes.split(",")):
        figures = measure(size, position)
        print(f"{size:>7} stores: " + ", ".join(f"{name} {value:.3f}" if "s" == name[-1] and "ms" not in name
                                                  else f"{name} {value:.1f}" for name, value in figures.items()),
              flush=True)
    print(f"load average at end: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
