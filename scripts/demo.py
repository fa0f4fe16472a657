#!/usr/bin/python3
"""The kit's demo (run through scripts/demo, which installs and builds first).

pelto-service in console mode supervises the example till web server, pelto-display shows its
customer page, and the two recoveries the kit exists for happen one after the other: the server
is ended from outside and restarted by the host, then it answers 503 for a while. Everything
lives in the work folder; at the end, or at Ctrl+C, nothing started here is left running.
"""

import argparse
import functools
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.request
from pathlib import Path
from typing import NamedTuple

ROOT = Path(__file__).resolve().parent.parent
# The private X server, the waits and the free port are the tests' own helpers.
sys.path.insert(0, str(ROOT / "tests"))
from pelto_testing import TimedOut, free_port, start_x_server, wait_for  # noqa: E402

SERVER = ROOT / "examples" / "example-till-server"
PATIENCE = 90.0
RETRY_SECONDS = 2
UNAVAILABLE_SECONDS = 8
# The example server opens its "database" for a few seconds before it listens, as a real till
# server does: long enough for the display to land on the engine's error page meanwhile.
START_DELAY = 3
ENGINE_AGENT = "QtWebEngine"
REQUEST = re.compile(r"^(\S+ \S+) (\S+) (\S+) (\d+) \"(.*)\"$")


def say(text):
    print(f"demo: {text}", flush=True)


class Failure(Exception):
    pass


# The demo runs on whatever machine its user has: it waits longer than the tests.
wait_until = functools.partial(wait_for, timeout=PATIENCE, interval=0.1)


class Request(NamedTuple):
    """One request of the display's, as the example server logged it."""
    time: str
    path: str
    status: int


def answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


class Follower(threading.Thread):
    """Prints the lines that are added to a file (or written to a pipe) as they come."""

    def __init__(self, label, path=None, stream=None):
        super().__init__(daemon=True)
        self.label, self.path, self.stream = label, path, stream
        self.stopped = threading.Event()

    def run(self):
        if self.stream is not None:
            for line in iter(self.stream.readline, b""):
                self.show(line)
            return
        offset = 0
        pending = b""
        while not self.stopped.is_set():
            if self.path.exists():
                with open(self.path, "rb") as file:
                    file.seek(offset)
                    chunk = file.read()
                offset += len(chunk)
                pending += chunk
                *lines, pending = pending.split(b"\n")
                for line in lines:
                    self.show(line)
            self.stopped.wait(0.1)

    def show(self, line):
        print(f"  {self.label}: {line.decode('utf-8', 'replace').rstrip()}", flush=True)


class Demo:
    def __init__(self, options):
        self.options = options
        self.work = Path(options.work).resolve()
        self.bin = Path(options.bin).resolve()
        self.processes = []  # (name, process), ended in reverse order
        self.followers = []
        self.started = time.monotonic()
        self.screen = None
        self.shots = 0
        self.shots_folder = self.work / "screenshots"
        self.program_data = self.work / "ProgramData"
        self.data = self.program_data / "PELTO"
        self.host_log = self.data / "logs" / "kassa.log"
        self.request_log = self.work / "requests.log"
        self.server_pidfile = self.work / "example-till-server.pid"
        self.display_config = self.work / "display.json"
        self.port = free_port(8090)
        self.host = None
        self.display = None
        # Everything the programs and their engine write lies below the work folder; the names
        # of its folders in every process's environment also tell a process left behind.
        self.environment = dict(os.environ, PYTHONDONTWRITEBYTECODE="1",
                                ProgramData=str(self.program_data),
                                LOCALAPPDATA=str(self.work / "LocalAppData"))
        # The engine keeps a certificate store in the home folder: the demo gives it one of its own.
        if "XAUTHORITY" not in self.environment and "HOME" in self.environment:
            self.environment["XAUTHORITY"] = str(Path(self.environment["HOME"]) / ".Xauthority")
        self.environment["HOME"] = str(self.work / "home")
        for name in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            self.environment[name] = str(self.work / "xdg" / name.split("_")[1].lower())

    # folders and files ---------------------------------------------------------------------

    def prepare(self):
        if self.work.exists():
            shutil.rmtree(self.work)
        self.data.mkdir(parents=True)
        (self.data / "services.json").write_text(json.dumps({"kassa": {
            "exe": "/usr/bin/python3",
            "args": [str(SERVER), "--port", str(self.port), "--request-log", str(self.request_log),
                     "--start-delay", str(START_DELAY), "--pidfile", str(self.server_pidfile)],
        }}, indent=2))
        # The example display.json, on this port, with a window the viewer can move about.
        config = json.loads((ROOT / "examples" / "display.json").read_text())
        config.update({"port": self.port, "retrySeconds": RETRY_SECONDS, "hideCursor": False})
        if self.screen is None:
            config.update({"fullscreen": False, "width": 1024, "height": 640})
        self.display_config.write_text(json.dumps(config, indent=2))
        for name in ("HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            Path(self.environment[name]).mkdir(parents=True)

    # processes -----------------------------------------------------------------------------

    def start(self, name, command, **popen):
        # A session of its own: Ctrl+C reaches the demo alone, which then ends everything in order.
        process = subprocess.Popen(command, env=self.environment, stdin=subprocess.DEVNULL,
                                   start_new_session=True, **popen)
        self.processes.append((name, process))
        return process

    def start_screen(self, always=False):
        if not always and (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
            return
        # A session of its own, as for every process of the demo's (see start).
        server, self.screen = start_x_server("1280x800", env=self.environment,
                                             start_new_session=True)
        self.processes.append(("Xvfb", server))
        self.environment["DISPLAY"] = self.screen
        self.environment.pop("WAYLAND_DISPLAY", None)
        reason = "" if always else "no screen here: "
        say(f"{reason}the display runs under Xvfb {self.screen}, screenshots go to {self.shots_folder}")

    def follow(self, follower):
        follower.start()
        self.followers.append(follower)

    def start_host(self):
        say(f"pelto-service supervises the example till server, entry \"kassa\" of {self.data / 'services.json'}")
        say(f"host log: {self.host_log}")
        self.host = self.start("pelto-service", [str(self.bin / "pelto-service"), "kassa", "--console"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.follow(Follower("host log", path=self.host_log))
        self.follow(Follower("pelto-service", stream=self.host.stderr))

    def start_display(self):
        say(f"pelto-display shows http://127.0.0.1:{self.port}/customer (configuration {self.display_config})")
        self.display = self.start(
            "pelto-display", [str(self.bin / "pelto-display"), "--config", str(self.display_config)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.follow(Follower("display", stream=self.display.stdout))

    def end_all(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
            else:
                # The group may outlive its leader (the engine's helper processes).
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except (ProcessLookupError, PermissionError):
                    pass
            if name == "pelto-service":
                # The host leaves its program running when it ends, as it must on a till; the
                # demo does not.
                self.end_server()
        for follower in self.followers:
            if follower.path is not None:
                follower.stopped.set()
            follower.join(timeout=2)

    def server_pid(self):
        try:
            pid = int(self.server_pidfile.read_text())
        except (OSError, ValueError):
            return None
        try:
            command = Path(f"/proc/{pid}/cmdline").read_bytes()
        except OSError:
            return None
        return pid if str(SERVER).encode() in command else None

    def end_server(self):
        pid = self.server_pid()
        if pid is not None:
            os.kill(pid, signal.SIGKILL)
            wait_until(lambda: self.server_pid() is None, what="the example server's end", timeout=10)

    # what the server saw -------------------------------------------------------------------

    def requests(self):
        """The display's requests, in order."""
        if not self.request_log.exists():
            return []
        found = []
        for line in self.request_log.read_text(errors="replace").splitlines():
            match = REQUEST.match(line)
            if match and ENGINE_AGENT in match.group(5):
                found.append(Request(match.group(1), match.group(3), int(match.group(4))))
        return found

    def page_requests(self, since=0):
        return [r for r in self.requests()[since:] if urlpath(r.path) == "/customer"]

    def host_messages(self):
        if not self.host_log.exists():
            return []
        lines = self.host_log.read_text(errors="replace").splitlines()
        return [line.split("] ", 1)[1] for line in lines if line.startswith("[pelto-service ")]

    def screenshot(self, name):
        if self.screen is None or self.options.no_screenshots:
            return
        self.shots += 1
        self.shots_folder.mkdir(exist_ok=True)
        path = self.shots_folder / f"{self.shots}-{name}.png"
        subprocess.run(["import", "-display", self.screen, "-window", "root", str(path)],
                       env=self.environment, check=True, timeout=60, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        say(f"screenshot {path}")

    def display_alive(self):
        if self.display.poll() is not None:
            raise Failure(f"pelto-display ended with exit code {self.display.returncode}")
        return True

    def wait_display(self, predicate, what):
        return wait_until(lambda: self.display_alive() and predicate(), what=what)

    def end_server_from_outside(self, title, wait):
        """The first recovery's start, the same in both demos: the example server is ended from
        outside, as a crash would, and the host logs that; `wait` is how the demo waits for it."""
        pid = wait_until(self.server_pid, what="the example server's process id")
        ends = self.count_ends()
        say(f"{title}: the till server (pid {pid}) is ended from outside, as a crash would")
        os.kill(pid, signal.SIGKILL)
        wait(lambda: self.count_ends() > ends, what="the host to see the end")

    def count_ends(self):
        return sum(m.startswith("avslutades") for m in self.host_messages())

    # the story -----------------------------------------------------------------------------

    def run(self):
        self.start_screen()
        self.prepare()
        self.start_host()
        wait_until(lambda: answers(self.port), what="the example server")
        say("the example server answers")
        self.start_display()
        self.wait_display(lambda: any(r.path == "/receipt.json" and r.status == 200
                                      for r in self.requests()), "the customer page in the display")
        say("the display shows the customer page; its receipt changes every few seconds")
        time.sleep(3)
        self.screenshot("customer-page")
        self.recover_from_restart()
        self.recover_from_503()
        if not self.options.short:
            rest = 60 - (time.monotonic() - self.started)
            if rest > 0:
                say(f"both recoveries done; the kit keeps running for {rest:.0f} s more (Ctrl+C ends it)")
                time.sleep(rest)
        say("done")

    def recover_from_restart(self):
        seen = len(self.requests())
        self.end_server_from_outside("recovery 1 of 2", self.wait_display)
        say("the host logged the end and restarts the server after its delay; the page, finding "
            "its server gone, reloads and lands on the engine's error page")
        time.sleep(RETRY_SECONDS + 0.5)
        self.screenshot("server-gone")
        self.wait_display(lambda: any(r.status == 200 for r in self.page_requests(seen)),
                          "the customer page after the restart")
        say("the display is back on the customer page by itself")
        time.sleep(2)
        self.screenshot("back-after-restart")

    def recover_from_503(self):
        seen = len(self.requests())
        say(f"recovery 2 of 2: the till server answers 503 for {UNAVAILABLE_SECONDS} s")
        urllib.request.urlopen(
            f"http://127.0.0.1:{self.port}/control/unavailable?seconds={UNAVAILABLE_SECONDS}",
            timeout=10).read()
        self.wait_display(lambda: any(r.status == 503 for r in self.page_requests(seen)),
                          "the display to get the 503 page")
        say(f"the display got the 503 page; its watchdog reloads it every {RETRY_SECONDS} s")
        time.sleep(1)
        self.screenshot("503-page")
        self.wait_display(lambda: any(r.status == 200 for r in self.page_requests(seen)),
                          "the customer page after the 503 answers")
        failed = sum(r.status == 503 for r in self.page_requests(seen))
        say(f"the display is back on the customer page after {failed} reload(s) that got 503")
        time.sleep(2)
        self.screenshot("back-after-503")


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class WineDemo(Demo):
    """The Windows programs under Wine, in a Wine prefix of the demo's own. Wine gives a Windows
    program no handle for a Linux process, so the host supervises a small Windows go-between
    that starts the Linux example server and ends when it does. The display meets a machine
    without the WebView2 Runtime (the tests' stand-in loader answers as such a machine does)."""

    def __init__(self, options):
        super().__init__(options)
        self.windows_build = Path(options.windows_build).resolve()
        self.prefix = self.work / "wineprefix"
        self.environment.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                                WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d")

    def prepare(self):
        super().prepare()
        bridge = self.windows_build / "examples" / "till-server-bridge.exe"
        (self.data / "services.json").write_text(json.dumps({"kassa": {
            "exe": windows_path(bridge),
            "args": [str(self.port), "/usr/bin/python3", str(SERVER), "--port", str(self.port),
                     "--request-log", str(self.request_log), "--start-delay", "1",
                     "--pidfile", str(self.server_pidfile)],
        }}, indent=2))

    def wine(self, *arguments, **popen):
        return subprocess.run(["wine", *arguments], env=self.environment, stdin=subprocess.DEVNULL,
                              timeout=PATIENCE, **popen)

    def boot(self):
        say(f"making a Wine prefix of the demo's own in {self.prefix} (about 10 s)")
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(["wineboot", "-i"], env=self.environment, stdin=subprocess.DEVNULL,
                       timeout=300, check=True, **quiet)
        subprocess.run(["wineserver", "-w"], env=self.environment, timeout=300, check=True)
        # Kept running until the end, with the null device as its streams (a pipe would keep
        # whoever reads it waiting).
        self.start("wineserver", ["wineserver", "-p"], **quiet)

    def start_host(self):
        say(f"pelto-service.exe supervises the example till server (through the go-between), "
            f"entry \"kassa\" of {self.data / 'services.json'}")
        say(f"host log: {self.host_log}")
        # Wine takes ProgramData from its registry: a Windows prompt sets it for the host.
        host = windows_path(self.windows_build / "bin" / "pelto-service.exe")
        self.host = self.start("pelto-service", [
            "wine", "cmd", "/c", f"set ProgramData={windows_path(self.program_data)}&& {host} kassa --console"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.follow(Follower("host log", path=self.host_log))

    def end_all(self):
        if self.prefix.exists():
            subprocess.run(["wineserver", "-k"], env=self.environment, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.environment, stderr=subprocess.DEVNULL)
        super().end_all()
        self.end_server()

    def run(self):
        # The display's window and its fatal report's box need an X server, and Wine binds its
        # desktop to the one it boots with: a private one, whose box the demo photographs and
        # then answers.
        self.start_screen(always=True)
        self.prepare()
        self.boot()
        self.start_host()
        self.wait_for_bridge(1)
        say("the example server answers")
        self.end_server_from_outside("recovery 1", wait_until)
        self.wait_for_bridge(2)
        say("the host restarted it after its delay; the example server answers again")
        self.show_display()
        say("done")

    def wait_for_bridge(self, count):
        """Until the go-between has seen the server listen `count` times in all."""
        mark = b"till-server-bridge: the server listens"
        wait_until(lambda: self.host_log.exists() and self.host_log.read_bytes().count(mark) >= count,
                   what="the example server to listen")

    def show_display(self):
        loader = self.windows_build / "test-tools" / "webview2-no-runtime" / "WebView2Loader.dll"
        folder = self.work / "display"
        folder.mkdir()
        shutil.copy2(self.windows_build / "bin" / "pelto-display.exe", folder)
        if loader.exists():
            shutil.copy2(loader, folder)
            say("pelto-display.exe starts as on a till without the WebView2 Runtime")
        else:
            say("pelto-display.exe starts without any WebView2Loader.dll beside it")
        local_app_data = self.work / "LocalAppData"
        log = local_app_data / "PELTO" / "pelto-display.log"
        program = windows_path(folder / "pelto-display.exe")
        self.display = self.start("pelto-display", [
            "wine", "cmd", "/c", f"set LOCALAPPDATA={windows_path(local_app_data)}&& "
            f"{program} --config {windows_path(self.display_config)}"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.follow(Follower("display", stream=self.display.stdout))
        try:
            wait_until(lambda: self.display.poll() is not None or (log.exists() and log.stat().st_size),
                       what="the display's fatal report", timeout=30)
        except TimedOut:
            self.screenshot("display-running")
            say("pelto-display.exe is still running after 30 s without a fatal report; the demo ends it")
            return
        if self.display.poll() is None:
            time.sleep(2)  # the box is drawn after the log is written
            self.screenshot("fatal-report")
            subprocess.run(["xdotool", "key", "Return"], env=self.environment, timeout=60)
        try:
            self.display.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("the display's message box did not go away")
        for follower in self.followers:
            if follower.stream is self.display.stdout:
                follower.join(timeout=5)
        say(f"pelto-display.exe ended with exit code {self.display.returncode}")
        if log.exists():
            say(f"its log {log}:")
            for line in log.read_text(errors="replace").splitlines():
                print(f"  display log: {line}", flush=True)


def interrupted(number, frame):
    raise KeyboardInterrupt


def urlpath(path):
    return path.split("?", 1)[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=str(ROOT / "build" / "linux" / "bin"),
                        help="folder of the built programs")
    parser.add_argument("--work", default=str(ROOT / "build" / "demo"),
                        help="folder for everything the demo writes (emptied first)")
    parser.add_argument("--short", action="store_true",
                        help="end right after the two recoveries instead of after about a minute")
    parser.add_argument("--wine", action="store_true",
                        help="the Windows programs under Wine, as far as Wine allows")
    parser.add_argument("--windows-build", default=str(ROOT / "build" / "windows"),
                        help="build folder of the windows preset (with --wine)")
    parser.add_argument("--no-screenshots", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()

    demo = WineDemo(options) if options.wine else Demo(options)
    # Ctrl+C, a closed terminal or a kill: the same orderly end as at the finish.
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, interrupted)
    status = 0
    try:
        demo.run()
    except KeyboardInterrupt:
        print()
        say("interrupted")
        status = 130
    except (Failure, TimedOut, OSError, subprocess.SubprocessError) as failure:
        say(f"failed: {failure}")
        status = 1
    finally:
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)  # the cleanup itself is not interrupted
        demo.end_all()
        say(f"everything the demo started has ended; what it wrote is in {demo.work}")
    return status


if __name__ == "__main__":
    sys.exit(main())
