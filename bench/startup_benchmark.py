#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up of the app against a bare WebKitGTK window (bench/BareWebView.cpp) loading the same demo-shop
page, from the same libraries: for each, the time from exec to the first finished page load, and the peak
memory of its whole process tree (the UI process and WebKit's web and network processes, sampled every
20 ms up to that moment), on a first start (fresh XDG folders) and on a later start (folders of an earlier
start). Runs in interleaved pairs, alternating which program goes first, and prints the app/bare ratios of
each pair and their minimum and median. Then it starts the app once more with 500 stored cookies and
prints the main-thread CPU time of its sync ticks (the app's own report, ZELK_TICK_REPORT) against their
budget. Exits 1 when a median is over its limit.

Needs a display: run it under scripts/with-display.sh, from the repository:
    scripts/with-display.sh bench/startup_benchmark.py [--build build] [--pairs 5] [--ticks 10]
--env NAME=VALUE sets a variable for both programs, --app-env NAME=VALUE for the app alone.
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 1.2
MEMORY_LIMIT = 1.25
READY_LINE = b"first load finished"
READY_TIMEOUT = 60.0
SAMPLE_INTERVAL = 0.02
TICK_INTERVAL = 3.0
TICK_COOKIES = 500
TICK_BUDGET_US = 50.0
# The bar's buttons that load a page (products, basket, catalogue, start page), by tag, and where the app's
# window takes its actions on the session bus.
PAGE_TAGS = (1, 3, 5, 6)
APP_ID = "com.zelk.Zelk"
WINDOW_PATH = "/com/zelk/Zelk/window/1"
TICK_LINE = re.compile(r"sync tick cpu us: synchronous ([\d.]+) completion ([\d.]+) span ([\d.]+)")


def process_tree(root):
    """The root's pid and every descendant's, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def memory_of(pids):
    """Sum of the proportional set sizes and of the resident set sizes, in bytes."""
    pss = rss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1]) * 1024
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1]) * 1024
        except OSError:
            continue
    return pss, rss


def end_tree(process, seen):
    """Ends the program and waits for the WebKit processes it started (they end with their UI process)."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    deadline = time.monotonic() + 5
    left = [pid for pid in seen if pid != process.pid]
    while left and time.monotonic() < deadline:
        left = [pid for pid in left if os.path.exists(f"/proc/{pid}")]
        time.sleep(0.05)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def environment_for(home, env):
    """The programs' environment: English, the XDG folders under home, the start-up report on."""
    environment = dict(os.environ)
    for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        environment.pop(variable, None)
    environment.update({
        "LANG": "en_GB.UTF-8",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "ZELK_STARTUP_REPORT": "1",
    })
    environment.update(env)
    for folder in ("config", "data", "cache"):
        os.makedirs(os.path.join(home, folder), exist_ok=True)
    return environment


def start_once(command, home, env):
    """(seconds from exec to the ready line, peak PSS, peak RSS) of one start."""
    environment = environment_for(home, env)
    started = time.monotonic()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen, output = set(), b""
    peak_pss = peak_rss = 0
    try:
        while READY_LINE not in output:
            if time.monotonic() - started > READY_TIMEOUT:
                raise RuntimeError(f"{command[0]} gave no first load within {READY_TIMEOUT:.0f} s")
            ready, _, _ = select.select([process.stdout], [], [], SAMPLE_INTERVAL)
            if ready:
                chunk = os.read(process.stdout.fileno(), 4096)
                if not chunk:
                    raise RuntimeError(f"{command[0]} ended with status {process.wait()} before its first load")
                output += chunk
                if READY_LINE in output:
                    break
            tree = process_tree(process.pid)
            seen.update(tree)
            pss, rss = memory_of(tree)
            peak_pss, peak_rss = max(peak_pss, pss), max(peak_rss, rss)
        elapsed = time.monotonic() - started
        tree = process_tree(process.pid)
        seen.update(tree)
        pss, rss = memory_of(tree)
        return elapsed, max(peak_pss, pss), max(peak_rss, rss)
    finally:
        end_tree(process, seen)


def write_cookie_jar(home, count):
    """A cookie file of count persistent cookies, as a long session leaves it: a part on the shop's host,
    which the page's script sees (basketCount and currentLocale among them), the rest on other sites, at
    most 150 per site (the storage keeps 180)."""
    expires = int(time.time()) + 365 * 24 * 3600
    cookies = [{"name": "currentLocale", "value": "en-GB"}, {"name": "basketCount", "value": "3"}]
    cookies = [dict(cookie, domain="127.0.0.1") for cookie in cookies]
    for index in range(count - len(cookies)):
        site = index // 150
        cookies.append({"name": f"c{index:03d}", "value": f"value-{index:03d}",
                        "domain": "127.0.0.1" if site == 0 else f"site{site}.example"})
    for cookie in cookies:
        cookie.update({"path": "/", "expires": expires, "secure": False, "httpOnly": False})
    folder = os.path.join(home, "data", "zelk")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "cookies.json"), "w") as jar:
        json.dump({"cookies": cookies}, jar)


def tick_figures(command, home, env, ticks):
    """[(synchronous + completion, span)] in microseconds of the app's first ticks after its first load."""
    environment = environment_for(home, {**env, "ZELK_TICK_REPORT": "1"})
    process = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen, figures, loaded, pending = set(), [], False, b""
    deadline = time.monotonic() + READY_TIMEOUT + ticks * TICK_INTERVAL * 2
    try:
        while len(figures) < ticks:
            if time.monotonic() > deadline:
                raise RuntimeError(f"{command[0]} reported {len(figures)} of {ticks} ticks in time")
            ready, _, _ = select.select([process.stdout], [], [], 0.5)
            seen.update(process_tree(process.pid))
            if not ready:
                continue
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                raise RuntimeError(f"{command[0]} ended with status {process.wait()} during the ticks")
            *lines, pending = (pending + chunk).split(b"\n")
            for line in lines:
                loaded = loaded or READY_LINE in line
                match = TICK_LINE.match(line.decode("utf-8", "replace"))
                if match and loaded:
                    synchronous, completion, span = (float(value) for value in match.groups())
                    figures.append((synchronous + completion, span))
        return figures[:ticks]
    finally:
        end_tree(process, seen)


def report_ticks(figures):
    """Prints the tick figures; whether their median is within the budget."""
    own = [own for own, _ in figures]
    spans = [span for _, span in figures]
    median = statistics.median(own)
    print(f"sync tick with {TICK_COOKIES} cookies, main-thread CPU over {len(figures)} ticks: "
          f"min {min(own):.1f} us, median {median:.1f} us (budget {TICK_BUDGET_US:.0f} us) "
          + ("ok" if median <= TICK_BUDGET_US else "OVER"))
    print(f"  (all main-thread CPU from a tick's start to its end, whatever else ran meanwhile: "
          f"min {min(spans):.1f} us, median {statistics.median(spans):.1f} us)")
    return median <= TICK_BUDGET_US


def session_memory(command, home, env, shop_log, loads):
    """[(loads so far, PSS, RSS)] of the app's process tree every 20 page loads of a session that goes round
    the bar's pages (products, basket, catalogue, start page) through the window's actions on D-Bus."""
    environment = environment_for(home, env)
    process = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen, output, figures = set(), b"", []
    try:
        deadline = time.monotonic() + READY_TIMEOUT
        while READY_LINE not in output:
            if time.monotonic() > deadline or not select.select([process.stdout], [], [], 0.5)[0]:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"{command[0]} gave no first load within {READY_TIMEOUT:.0f} s")
                continue
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                raise RuntimeError(f"{command[0]} ended with status {process.wait()} before its first load")
            output += chunk
        for load in range(1, loads + 1):
            with open(shop_log, "rb") as log:
                requested = log.read().count(b" GET /en-GB")
            tag = PAGE_TAGS[load % len(PAGE_TAGS)]
            subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", WINDOW_PATH,
                            "--method", "org.gtk.Actions.Activate", "bar-button", f"[<{tag}>]", "{}"],
                           check=True, stdout=subprocess.DEVNULL, timeout=10)
            deadline = time.monotonic() + 10
            while True:
                with open(shop_log, "rb") as log:
                    if log.read().count(b" GET /en-GB") > requested:
                        break
                if time.monotonic() > deadline:
                    raise RuntimeError(f"page load {load} was not requested")
                time.sleep(0.02)
            time.sleep(0.3)  # the page's own work after its request
            if load % 20 == 0:
                time.sleep(1.0)
                tree = process_tree(process.pid)
                seen.update(tree)
                figures.append((load, *memory_of(tree)))
        return figures
    finally:
        end_tree(process, seen)


def report_session(figures):
    first, last = figures[0], figures[-1]
    for load, pss, rss in figures:
        print(f"  after {load:>3} page loads: PSS {pss / 2**20:6.0f} MB, RSS {rss / 2**20:6.0f} MB")
    print(f"long session, {last[0]} page loads: PSS after the last against after the first {first[0]}: "
          f"{last[1] / first[1]:.2f} (RSS {last[2] / first[2]:.2f})")


def shop(binary, *options):
    process = subprocess.Popen([binary, "--port", "0", *options], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True)
    line = process.stdout.readline()
    match = re.search(r"listening on (http://127\.0\.0\.1:\d+)", line)
    if not match:
        process.kill()
        raise RuntimeError(f"the demo shop did not start: {line!r}")
    return process, match.group(1)


def parse_env(pairs):
    return dict(pair.split("=", 1) for pair in pairs)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"), help="the build folder")
    parser.add_argument("--pairs", type=int, default=5, help="interleaved pairs per kind of start")
    parser.add_argument("--ticks", type=int, default=10, help="sync ticks to measure (0: none)")
    parser.add_argument("--page-loads", type=int, default=0,
                        help="page loads of a long session whose memory is sampled every 20 (0: none)")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for both programs")
    parser.add_argument("--app-env", action="append", default=[], help="NAME=VALUE for the app alone")
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)
    app = os.path.join(build, "app", "zelk")
    bare = os.path.join(build, "bench", "zelk_bare_web_view")
    shop_process, shop_url = shop(os.path.join(build, "demoshop", "zelk-demo-shop"))
    both = parse_env(arguments.env)
    commands = {
        "app": ([app], {**both, "ZELK_SETTINGS_URL": shop_url + "/appsettings.json", **parse_env(arguments.app_env)}),
        "bare": ([bare, shop_url + "/en-GB"], both),
    }
    scratch = tempfile.mkdtemp(prefix="zelk-startup-")
    failed = False
    try:
        # The later starts' folders hold what one earlier start left.
        later_homes = {name: os.path.join(scratch, "later-" + name) for name in commands}
        for name, (command, env) in commands.items():
            if arguments.pairs > 0:
                start_once(command, later_homes[name], env)
        if arguments.pairs > 0:
            print(f"{'start':<7}{'pair':>5}  {'app s':>7} {'bare s':>7} {'ratio':>6}   "
                  f"{'app MB':>7} {'bare MB':>8} {'ratio':>6}   (PSS; RSS ratio)")
        results = {"first": [], "later": []}
        for pair in range(arguments.pairs):
            for kind in ("first", "later"):
                order = ("app", "bare") if pair % 2 == 0 else ("bare", "app")
                figures = {}
                for name in order:
                    command, env = commands[name]
                    if kind == "first":
                        home = os.path.join(scratch, f"first-{name}-{pair}")
                        figures[name] = start_once(command, home, env)
                        shutil.rmtree(home, ignore_errors=True)
                    else:
                        figures[name] = start_once(command, later_homes[name], env)
                (app_s, app_pss, app_rss), (bare_s, bare_pss, bare_rss) = figures["app"], figures["bare"]
                ratios = (app_s / bare_s, app_pss / bare_pss, app_rss / bare_rss)
                results[kind].append(ratios)
                print(f"{kind:<7}{pair + 1:>5}  {app_s:7.3f} {bare_s:7.3f} {ratios[0]:6.2f}   "
                      f"{app_pss / 2**20:7.0f} {bare_pss / 2**20:8.0f} {ratios[1]:6.2f}   ({ratios[2]:.2f})",
                      flush=True)
        if arguments.pairs > 0:
            print()
        for kind, rows in results.items():
            if not rows:
                continue
            for index, (what, limit) in enumerate((("start-up", TIME_LIMIT), ("memory (PSS)", MEMORY_LIMIT),
                                                  ("memory (RSS)", None))):
                values = [row[index] for row in rows]
                median = statistics.median(values)
                verdict = ""
                if limit is not None:
                    verdict = f" (limit {limit:.2f}) " + ("ok" if median <= limit else "OVER")
                    failed = failed or median > limit
                print(f"{kind} start, {what}: app/bare min {min(values):.2f}, median {median:.2f}{verdict}")
        if arguments.ticks > 0:
            command, env = commands["app"]
            home = os.path.join(scratch, "ticks")
            write_cookie_jar(home, TICK_COOKIES)
            failed = not report_ticks(tick_figures(command, home, env, arguments.ticks)) or failed
        if arguments.page_loads >= 20:
            command, env = commands["app"]
            shop_log = os.path.join(scratch, "session-shop.log")
            session_shop, session_url = shop(os.path.join(build, "demoshop", "zelk-demo-shop"), "--log", shop_log)
            try:
                report_session(session_memory(command, os.path.join(scratch, "session"),
                                              {**env, "ZELK_SETTINGS_URL": session_url + "/appsettings.json"},
                                              shop_log, arguments.page_loads))
            finally:
                session_shop.terminate()
                session_shop.wait()
    finally:
        shop_process.terminate()
        shop_process.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
