# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's web process ends (a crash, the out-of-memory killer): the app loads the page again by itself,
idle and in the middle of a load; a second end within a minute gives the no-connection view saying that the
page stopped working, and "Try again" brings the page back. Only the web processes of the app this test
started are killed, found through its own process tree."""

import os
import signal

import zelkui


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def web_processes(app_pid):
    """The WebKit web processes below the app (inside their sandboxes)."""
    found, waiting = [], [app_pid]
    while waiting:
        for child in children(waiting.pop()):
            waiting.append(child)
            try:
                with open(f"/proc/{child}/comm") as comm:
                    if comm.read().strip().startswith("WebKitWebProc"):  # the kernel keeps 15 characters
                        found.append(child)
            except OSError:
                pass
    return found


def kill_web_processes(session):
    processes = zelkui.wait_until("the app's web process", lambda: web_processes(session.app.pid))
    for pid in processes:
        os.kill(pid, signal.SIGKILL)


def app_output(session):
    session.app_output.flush()
    with open(os.path.join(session.output, "app-output.log"), encoding="utf-8", errors="replace") as log:
        return log.read()


def no_connection_view_absent(session):
    return not session.find_all(name=session.own_text("Try again"))


def page_comes_back(session, path, seen):
    session.wait_for_request(f"{path} loaded again", lambda r: r.target == path and r.is_page(), after=seen)
    session.wait_for_page(path)
    if not no_connection_view_absent(session):
        raise zelkui.UiTestFailure("the no-connection view shows although the page came back")


def test():
    with zelkui.Session("web_process", subfolder="idle") as session:
        session.wait_for_page("/en-GB")
        session.press("Products")
        session.wait_for_page("/en-GB/products")

        seen = session.mark()
        kill_web_processes(session)
        page_comes_back(session, "/en-GB/products", seen)
        zelkui.wait_until("the log line", lambda: "the web process ended; loading the page again" in app_output(session))
        session.screenshot("reloaded")

        # A second end within the minute: the page stopped working.
        kill_web_processes(session)
        session.find(name="The page stopped working", what="the no-connection view's heading")
        session.screenshot("stopped-working")
        seen = session.mark()
        session.press(session.own_text("Try again"))
        page_comes_back(session, "/en-GB/products", seen)

    with zelkui.Session("web_process", subfolder="loading") as session:
        session.wait_for_page("/en-GB")
        session.control("delay?ms=3000")
        seen = session.mark()
        session.press("Catalogue")
        session.wait_for_request("the catalogue page", lambda r: r.target == "/en-GB/catalogue", after=seen)
        session.find(name=session.own_text("Loading"), what="the progress overlay")
        seen = session.mark()
        kill_web_processes(session)
        session.control("delay?ms=0")
        page_comes_back(session, "/en-GB/catalogue", seen)
        output = app_output(session)
        if "loading page failed" in output or output.count("the web process ended") != 1:
            raise zelkui.UiTestFailure("the load's end was not told once as the process's end:\n" + output[-2000:])


if __name__ == "__main__":
    zelkui.run(test)
