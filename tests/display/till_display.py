"""Running pelto-display in its real browser engine (Qt WebEngine under the tests' Xvfb) against
the tests' till web server (tests/till_server.py), whose request log and the pages' own reports
are the witnesses. Nothing here measures speed: every wait is for an event, with a generous bound."""

import json
import os
import subprocess

import pytest

import till_server
from display_testing import XSession
from pelto_testing import PATIENCE, wait_for
from till_server import TillServer

linux_only = pytest.mark.skipif(os.environ.get("PELTO_PLATFORM", "linux") != "linux",
                                reason="the engine's end-to-end tests run on Linux")


@pytest.fixture
def server():
    till = TillServer(till_server.DOWN)
    yield till
    till.close()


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


@pytest.fixture
def till(display, xvfb, server):
    runner = Till(display, xvfb, server)
    yield runner
    for process in list(runner.running):
        runner.stop(process)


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
