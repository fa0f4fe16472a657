"""Running pelto-display in its real browser engine (Qt WebEngine under the tests' Xvfb) against
the tests' till web server (tests/till_server.py), whose request log and the pages' own reports
are the witnesses. Nothing here measures speed: every wait is for an event, with a generous bound."""

import json
import os
import signal
import subprocess

import pytest

from display_testing import XSession, told_lines
from engine_processes import renderers
from pelto_testing import PATIENCE, TimedOut, wait_for

linux_only = pytest.mark.skipif(os.environ.get("PELTO_PLATFORM", "linux") != "linux",
                                reason="the engine's end-to-end tests run on Linux")


class Till:
    """Starts displays against the server, each on the test's X server with its own LOCALAPPDATA."""

    def __init__(self, display, xvfb, server):
        self.display = display
        self.xvfb = xvfb
        self.server = server
        self.running = []

    def config(self, name="display", **values):
        settings = {"port": self.server.port, "retrySeconds": 1, "fullscreen": False, "width": 800,
                    "height": 600}
        settings.update(values)
        path = self.display.root / f"{name}.json"
        path.write_text(json.dumps(settings))
        return path

    def start(self, config, env=None, args=()):
        environment = {"DISPLAY": self.xvfb}
        environment.update(env or {})
        process = self.display.start("--config", str(config), *args, env=environment,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.running.append(process)
        return process

    def stop(self, process):
        process.kill()
        process.wait(timeout=PATIENCE)
        self.running.remove(process)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.xvfb), check=True,
                       timeout=PATIENCE)

    def cursor(self):
        """"blank" or "visible WxH": the pointer's image where it is now."""
        return XSession(self.display.kit, self.xvfb).cursor()

    def webview_folder(self, name):
        return self.display.local_app_data / "PELTO" / "webview" / name


def wait_beacon(server, event, what=None, where="top", **match):
    def found():
        for beacon in server.beacons(event, where=where):
            if all(beacon.get(key) == value for key, value in match.items()):
                return beacon
        return None
    return wait_for(found, what=what or f"{event} report {match} ({server.describe()})")


def wait_ticks(server, count, where="top"):
    """Waits until one document has lived `count` seconds by its own clock; returns its token."""
    def found():
        for beacon in server.beacons("tick", where=where):
            if int(beacon["detail"]) >= count:
                return beacon["doc"]
        return None
    return wait_for(found, what=f"a document living {count} s ({server.describe()})")



def ticks_reached(server, count):
    return any(int(beacon["detail"]) >= count for beacon in server.beacons("tick"))


def last_tick(server):
    return max((int(beacon["detail"]) for beacon in server.beacons("tick")), default=0)


class WatchedDisplay:
    """A display started by `till` (as its display fixture runs them: as root or without) whose
    standard error goes to a file, for the lines it writes about its page and its engine."""

    def __init__(self, till, config, env=None, prefix=()):
        self.till = till
        self.errors = till.display.root / "stderr.txt"
        environment = {"DISPLAY": till.xvfb, **(env or {})}
        with open(self.errors, "wb") as errors:
            self.process = till.display.start("--config", str(config), env=environment,
                                              prefix=prefix, stdout=subprocess.DEVNULL,
                                              stderr=errors)
        till.running.append(self.process)

    def lines(self):
        """The lines without prefix, date and time, after checking that the log has the same.
        The display writes a line to one, then to the other: a look in between sees them differ
        for a moment, which is no fault, and is asked again."""
        def read():
            told = [line for line in self.errors.read_text().splitlines()
                    if line.startswith("pelto display: ")]
            return told, (self.till.display.log_text() or "").splitlines()

        try:
            told, _ = wait_for(lambda: (both := read())[0] == both[1] and both,
                               what="the same lines on standard error and in the log")
        except TimedOut:
            told, logged = read()
            assert logged == told, (logged, told)
        return told_lines([line.split(" ", 4)[4] for line in told])

    def renderer(self):
        return wait_for(lambda: next(iter(renderers(self.process.pid)), None),
                        what="the page's renderer")


def wait_page_back(server, earlier, ticks=3, page="/customer", timeout=2 * PATIENCE):
    """Waits for a top document of `page` that is not in `earlier` to load and live `ticks`
    seconds; returns the server's time of its load report."""
    def found():
        ticking = {b["doc"] for b in server.beacons("tick") if int(b["detail"]) >= ticks}
        return next((b for b in server.beacons("load")
                     if b["doc"] not in earlier and b["page"] == page and b["doc"] in ticking),
                    None)
    shown = wait_for(found, timeout=timeout, what=f"the page back ({server.describe()})")
    return next(r.at for r in server.requests("/beacon", method="POST")
                if r.query["doc"] == shown["doc"] and r.query["event"] == "load")


def kill_renderers(display):
    """Kills the renderers of a WatchedDisplay, once there is one."""
    display.renderer()
    for pid in renderers(display.process.pid):
        os.kill(pid, signal.SIGKILL)


def record(capsys, what, seconds):
    """Prints a time that a test took for something, beside pytest's own output."""
    with capsys.disabled():
        print(f"\n  {what}: {seconds:.1f} s")
