"""What the display's black-box tests share: running pelto-display against folders of the
test's own, and reading its window from an X server of the test's own.

Every run gets its own user data folder (LOCALAPPDATA), working folder and, where a test needs
one, its own copy of the program, so that display.json beside the program can be written without
touching the shared build folder.
"""

import contextlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
from pathlib import Path

from pelto_testing import PATIENCE, TOOLS, screenshot, wait_for

FOLDED = re.compile(r"(.*) \(samma rad (\d+) gånger sedan [^)]*\)")


def told_lines(lines):
    """The display's fault lines, without their time stamps, one for each time a line was told:
    a repeat that the display log folds into a count ("(samma rad N gånger sedan ...)") stands
    for the repeats since the last one written. Repeats after the last one written are not in
    the log yet."""
    told = []
    seen = 0
    for line in lines:
        folded = FOLDED.fullmatch(line)
        if folded and told and told[-1] == folded.group(1):
            count = int(folded.group(2))
            told.extend([folded.group(1)] * (count - seen))
            seen = count
        else:
            told.append(line)
            seen = 1
    return told

ADDRESS_PREFIX = "pelto display -> "
MONITOR_PREFIX = "skärm: "
DEFAULT_ADDRESS = "http://127.0.0.1:8090/customer"


def end_by_force(process):
    """Kills a program the test leaves running and collects what it wrote, giving up on its
    pipes after a while: a process that Wine started on its behalf may hold them open.

    Under Wine the process the test started is the launcher: killed, it leaves the program
    running, with the pipes and, on the test's X server, its window. A Display's start tells
    how to end the program itself (`end_program`), by the id its launcher wrote and only while
    that process runs."""
    process.kill()
    end_program = getattr(process, "end_program", None)
    if end_program is not None:
        end_program()
    try:
        process.communicate(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        for stream in (process.stdin, process.stdout, process.stderr):
            if stream:
                stream.close()
        process.wait(timeout=PATIENCE)


class Display:
    def __init__(self, kit, root: Path):
        self.kit = kit
        self.root = root
        self.local_app_data = root / "lad"
        self.work = root / "work"
        self.work.mkdir()
        self.program = Path(kit.program("pelto-display"))
        self.starts = 0  # Windows: each start's launcher writes the program's id to a file of its own

    @property
    def log(self):
        return self.local_app_data / "PELTO" / "pelto-display.log"

    def log_text(self, log=None):
        path = log or self.log
        return path.read_bytes().decode() if path.exists() else None

    def own_copy(self):
        """Runs from here on use a copy of the program in a folder of the test's own."""
        folder = self.root / "bin"
        folder.mkdir(exist_ok=True)
        copy = folder / self.program.name
        shutil.copy2(self.program, copy)
        self.program = copy
        return folder

    def path(self, path):
        return self.kit.native_path(path)

    def start(self, *args, env=None, unset=(), no_stdio=False, closed_streams=False, prefix=(),
              **popen):
        """Starts the program in the test's working folder with LOCALAPPDATA of its own.

        no_stdio: Windows only, the program gets no standard handles at all.
        closed_streams: Linux only, standard output and error are closed, not redirected.
        prefix: Linux only, a program that runs this one in its place (see Kit.command).
        """
        environment = {"LOCALAPPDATA": self.path(self.local_app_data)}
        environment.update(env or {})
        for variable in unset:
            environment.pop(variable, None)
        if closed_streams:
            assert not self.kit.windows
            popen["stdout"] = popen["stderr"] = None
            popen["preexec_fn"] = lambda: (os.close(1), os.close(2))
        popen.setdefault("cwd", self.work)
        if self.kit.windows and popen.get("pidfile") is None:
            self.starts += 1
            popen["pidfile"] = self.root / f"started-{self.starts}.pid"
        process = self.kit.start(self.program, args, environment, unset, no_stdio, prefix=prefix,
                                 **popen)
        if self.kit.windows:
            pidfile = popen["pidfile"]
            process.end_program = lambda: pidfile.exists() and self.kit.end_written(pidfile)
        return process

    def run(self, *args, timeout=PATIENCE, **kwargs):
        """Runs the program to its end. Its output goes to files, not pipes: under Wine a program
        that Wine starts on the display's behalf (a new desktop process, when the old one went
        away while idle) inherits the display's standard handles and would hold a pipe open long
        after the display has ended."""
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            process = self.start(*args, stdout=stdout, stderr=stderr, **kwargs)
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                end_by_force(process)
                raise
            stdout.seek(0)
            stderr.seek(0)
            return subprocess.CompletedProcess(process.args, process.returncode, stdout.read(),
                                               stderr.read())

    def run_to_box(self, *args, env=None, **kwargs):
        """Runs the program on the X server (the x_wine_prefix fixture) to the end of its fatal
        report, pressing OK in the box; returns the result and the text the box showed, None
        when no box came. The X server knows a box's title, not its text: on Linux a style
        plugin of the tests (test-tools/qt-plugins) reads the box from inside the display and
        presses OK, on Windows pelto-wininfo reads the box's text control and presses it."""
        if not self.kit.windows:
            record = self.root / "boxes.jsonl"
            probe = {"QT_PLUGIN_PATH": str(TOOLS / "qt-plugins"),
                     "QT_STYLE_OVERRIDE": "pelto-box-probe", "PELTO_BOX_RECORD": str(record)}
            result = self.run(*args, env={**probe, **(env or {})}, **kwargs)
            boxes = ([json.loads(line) for line in record.read_text().splitlines()]
                     if record.exists() else [])
            assert len(boxes) <= 1 and all(box["title"] == "PELTO" for box in boxes), boxes
            return result, boxes[0]["text"] if boxes else None

        def wininfo(*command):
            return self.kit.run_tool("pelto-wininfo", list(command), timeout=PATIENCE)

        def text_of_the_box():
            shown = wininfo("box-text", "PELTO")
            return shown.stdout.decode().replace("\r\n", "\n") if shown.returncode == 0 else None

        # Output into files, as in run(): the box may be what brings up a new desktop process.
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            process = self.start(*args, env=env, stdout=stdout, stderr=stderr, **kwargs)
            try:
                shown = wait_for(lambda: text_of_the_box() or process.poll() is not None,
                                 what="the fatal report's box")
                wait_for(lambda: wininfo("press-ok", "PELTO").returncode == 0
                         or process.poll() is not None, what="the box dismissed")
                process.wait(timeout=PATIENCE)
            finally:
                if process.poll() is None:
                    end_by_force(process)
            stdout.seek(0)
            stderr.seek(0)
            result = subprocess.CompletedProcess(process.args, process.returncode, stdout.read(),
                                                 stderr.read())
        return result, shown if isinstance(shown, str) else None

    def start_to_window(self, *args, **kwargs):
        """Starts the program and reads its standard output up to the monitor report of the
        window step (or its end); returns the process, still running where it has a window,
        and the lines read."""
        process = self.start(*args, **kwargs)
        lines = []

        def read_to_the_monitor_line():
            for line in process.stdout:
                lines.append(line)
                if line.decode(errors="replace").startswith(MONITOR_PREFIX):
                    return

        reader = threading.Thread(target=read_to_the_monitor_line, daemon=True)
        reader.start()
        reader.join(PATIENCE)
        if reader.is_alive():
            end_by_force(process)
            raise AssertionError(f"no monitor report after {PATIENCE} s: {lines}")
        return process, lines

    def open(self, *args, env=None, **kwargs):
        """Runs the program as far as its window, for what start-up prints before it.

        On Linux the window opens on Qt's offscreen platform, asked for explicitly, where nobody
        can close it: the process is ended once it has reported its monitor (`ended_by_test` on
        the result). On Windows, without a desktop, the run ends in the window's fatal report."""
        if self.kit.windows:
            return self.run(*args, env=env, **kwargs)
        environment = dict(env or {})
        environment.setdefault("QT_QPA_PLATFORM", "offscreen")
        process, lines = self.start_to_window(*args, env=environment, **kwargs)
        ended_by_test = process.poll() is None
        if ended_by_test:
            process.kill()
        stdout, stderr = process.communicate(timeout=PATIENCE)
        result = subprocess.CompletedProcess(process.args, process.returncode,
                                             b"".join(lines) + (stdout or b""), stderr or b"")
        result.ended_by_test = ended_by_test
        return result

    def address_of(self, result):
        """The page address that a start printed, checking the lines' form: the address, then
        the monitor report of the window step.

        These runs have no desktop. On Windows the start goes on past the address to the monitor
        line and the window, which cannot be created there: that ends in its fatal report. On
        Linux the window opened on the offscreen platform (see `open`)."""
        text = result.stdout.decode()
        first, _, rest = text.partition("\n")
        assert first.startswith(ADDRESS_PREFIX), text
        assert rest.startswith(MONITOR_PREFIX) and rest.count("\n") == 1, text
        if self.kit.windows:
            assert self.fatal_report_of_the_window(result)
            assert result.stderr.decode() == self.log_text()
        else:
            assert result.ended_by_test, "the window opened and waited"
            assert result.stderr == b""
        return first[len(ADDRESS_PREFIX):]

    def fatal_report_of_the_window(self, result):
        """Whether the run ended in the fatal report of a window that could not be created."""
        text = self.log_text() or ""
        return (result.returncode == 1
                and text.startswith("pelto display: kunde inte skapa fönstret: CreateWindowExW: ")
                and text.endswith(")\n") and " (os error " in text and text.count("\n") == 1)

    def fatal_message(self, result):
        """The message of a fatal report, checking exit code, standard error and the log."""
        assert result.returncode == 1
        assert result.stdout == b""
        text = result.stderr.decode()
        assert text.startswith("pelto display: ") and text.endswith("\n"), text
        assert self.log_text() == text
        return text[len("pelto display: "):-1]


class XSession:
    """An X server of the test file's own, optionally with a window manager, and what the tests
    read from it about the display window."""

    def __init__(self, kit, name, managed=False):
        self.kit = kit
        self.name = name
        self.managed = managed
        self.env = {**os.environ, "DISPLAY": name}

    def x(self, *command, check=True):
        return subprocess.run(command, env=self.env, capture_output=True, check=check,
                              timeout=PATIENCE).stdout.decode()

    def find_window(self, title="^pelto$"):
        """The id of the mapped window titled "pelto", waiting until there is one."""
        def found():
            # A window that goes away while xdotool walks the tree (the short-lived offscreen
            # windows of Qt's and the web engine's graphics set-up) fails that walk; the next
            # one passes.
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                    env=self.env, capture_output=True, timeout=PATIENCE)
            ids = result.stdout.split()
            return int(ids[-1]) if result.returncode == 0 and ids else None

        return wait_for(found, what=f"a visible window named {title}")

    def geometry(self, window):
        """The client area and the outer frame, as (x, y, width, height) each."""
        values = [int(v) for v in self.x(self.kit.program("pelto-xprobe"), "geometry", str(window)).split()]
        return tuple(values[:4]), tuple(values[4:])

    def close(self, window):
        """A window manager's close request (WM_DELETE_WINDOW)."""
        self.x(self.kit.program("pelto-xprobe"), "close", str(window))

    def cursor(self):
        """"blank" or "visible WxH": the pointer's image where it is now."""
        return self.x(self.kit.program("pelto-xprobe"), "cursor").strip()

    def move_pointer(self, x, y):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y))

    def screenshot(self, path):
        screenshot(path, self.name)


@contextlib.contextmanager
def window_manager(name):
    """Openbox on the X server `name`, managing every window mapped from now on."""
    env = {**os.environ, "DISPLAY": name}
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Openbox announces itself on the root window once it manages the screen.
    wait_for(lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
        text=True).stdout, what="openbox to start")
    try:
        yield manager
    finally:
        manager.terminate()
        manager.wait(timeout=PATIENCE)
