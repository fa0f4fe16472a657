"""The display window on Windows, under Wine on a private X server: where it goes, what it looks
like to the system, the pointer over it, and how it ends.

Wine under Xvfb has one monitor, the whole X screen. The window is read from the outside by the
tests' own inspector, pelto-wininfo.exe, which finds it by its title "pelto"."""

import json
import os
import subprocess
import time

import pytest

from display_testing import end_by_force
from pelto_testing import BIN, PATIENCE, PLATFORM, programs_own, screenshot, send_until, wait_for

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="the Win32 window, under Wine")

SCREENSHOTS = BIN.parent / "screenshots"

WS_VISIBLE = 0x10000000
WS_CHILD = 0x40000000
WS_POPUP = 0x80000000
WS_CLIPSIBLINGS = 0x04000000
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_THICKFRAME = 0x00040000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_MAXIMIZE = 0x01000000
DECORATIONS = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX

WS_EX_TOPMOST = 0x00000008
WS_EX_ACCEPTFILES = 0x00000010
WS_EX_TRANSPARENT = 0x00000020
WS_EX_TOOLWINDOW = 0x00000080
WS_EX_WINDOWEDGE = 0x00000100
WS_EX_APPWINDOW = 0x00040000
WS_EX_LAYERED = 0x00080000
WS_EX_LAYOUTRTL = 0x00400000
WS_EX_NOACTIVATE = 0x08000000
NEVER_EX = (WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_LAYOUTRTL
            | WS_EX_NOACTIVATE)

WINDOWED = {"fullscreen": False, "width": 800, "height": 600}


def size(rect):
    return rect["right"] - rect["left"], rect["bottom"] - rect["top"]


class Inspector:
    def __init__(self, kit):
        self.kit = kit

    def run(self, *args):
        return self.kit.run_tool("pelto-wininfo", args)

    def describe(self):
        result = self.run("describe")
        return json.loads(result.stdout) if result.returncode == 0 else None

    def answer(self, *args):
        """The inspector's JSON answer to a question that always has one."""
        result = self.run(*args)
        assert result.stdout.strip(), (f"pelto-wininfo {' '.join(args)} answered nothing: "
                                       f"exit code {result.returncode}, stderr {result.stderr!r}")
        return json.loads(result.stdout)

    def monitors(self):
        return self.answer("monitors")

    def cursor_showing(self):
        return self.answer("cursor")["showing"]


class RunningDisplay:
    """One pelto-display with its window on the X server; ended by the test or, failing that,
    by WM_QUIT at the end."""

    def __init__(self, display, inspector, config, **options):
        self.inspector = inspector
        path = display.root / "kund.json"
        path.write_text(json.dumps(config))
        self.process = display.start("--config", display.path(path), **options)
        self.window = wait_for(self.shown_window, what="the display window")

    def shown_window(self):
        if self.process.poll() is not None:
            stdout, stderr = self.process.communicate()
            pytest.fail(f"the display ended with {self.process.returncode}: {stderr.decode()}")
        window = self.inspector.describe()
        return window if window and window["visible"] else None

    def alive(self):
        return self.process.poll() is None

    def end(self, timeout=PATIENCE):
        stdout, stderr = self.process.communicate(timeout=timeout)
        return self.process.returncode, stdout.decode(), programs_own(stderr).decode()

    def stop(self):
        if self.process.poll() is None:
            self.inspector.run("post-quit")
            try:
                self.process.communicate(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                end_by_force(self.process)


@pytest.fixture
def inspector(kit):
    return Inspector(kit)


@pytest.fixture
def start_display(display, inspector, x_wine_prefix):
    started = []

    def start(config, **options):
        running = RunningDisplay(display, inspector, config, **options)
        started.append(running)
        return running

    yield start
    for running in started:
        running.stop()


def pointer_to(xvfb, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env={**os.environ, "DISPLAY": xvfb},
                   check=True, timeout=PATIENCE)


def keys(xvfb, *names):
    for name in names:
        subprocess.run(["xdotool", "key", name], env={**os.environ, "DISPLAY": xvfb}, check=True,
                       timeout=PATIENCE)


def test_fullscreen_covers_the_whole_monitor_without_decorations(start_display, inspector, xvfb,
                                                                 display):
    running = start_display({})
    window = running.window
    (monitor,) = inspector.monitors()
    assert window["class"] == "pelto-display" and window["title"] == "pelto"
    assert window["window"] == monitor["rect"] == window["monitor"]
    assert size(window["client"]) == size(monitor["rect"]), "the whole window is client area"
    assert window["style"] & DECORATIONS == 0
    assert window["style"] & (WS_POPUP | WS_CHILD | WS_MAXIMIZE) == 0 and not window["zoomed"]
    assert window["style"] & WS_CLIPSIBLINGS
    assert window["ex_style"] & (WS_EX_APPWINDOW | WS_EX_ACCEPTFILES) == (WS_EX_APPWINDOW
                                                                          | WS_EX_ACCEPTFILES)
    assert window["ex_style"] & NEVER_EX == 0, "never topmost, also in fullscreen"
    assert window["owner"] == 0 and not window["window_icon"] and not window["class_icon"]
    assert window["foreground"]
    # Until the web view exists the window shows its plain background.
    time.sleep(0.5)
    screenshot(SCREENSHOTS / "display-fullscreen-wine.png", xvfb)
    inspector.run("send-close")
    code, stdout, stderr = running.end()
    assert code == 0 and stderr == ""
    # A start that succeeds leaves no trace of the display's own: what there is, is the web view's
    # data, in the folder that the runtime makes (and the stand-in, as the runtime does).
    left = [path.relative_to(display.local_app_data).parts[:2]
            for path in display.local_app_data.rglob("*")]
    assert all(parts in {("PELTO",), ("PELTO", "webview")} for parts in left), left
    name = monitor["name"]
    width, height = size(monitor["rect"])
    assert stdout.splitlines()[1:] == [f"skärm: {name} ({width}x{height})"]


@pytest.fixture(params=[96, 144], ids=["100 %", "150 %"])
def desktop_dpi(request, x_wine_prefix):
    """The Wine session's desktop at this DPI, for the programs started from now on."""
    def log_pixels(dpi):
        key = "HKCU\\Control Panel\\Desktop"
        subprocess.run(["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                        str(dpi), "/f"], check=True, capture_output=True, timeout=PATIENCE)
    if request.param != 96:
        log_pixels(request.param)
    yield request.param
    if request.param != 96:
        log_pixels(96)


def test_windowed_gives_the_logical_client_size_on_the_monitors_corner(desktop_dpi, start_display,
                                                                       inspector, xvfb):
    running = start_display(WINDOWED)
    window = running.window
    (monitor,) = inspector.monitors()
    scale = desktop_dpi / 96
    assert size(window["client"]) == (round(800 * scale), round(600 * scale))
    assert (window["window"]["left"], window["window"]["top"]) == (monitor["rect"]["left"],
                                                                   monitor["rect"]["top"])
    assert window["style"] & DECORATIONS == DECORATIONS
    assert window["style"] & (WS_POPUP | WS_CHILD | WS_MAXIMIZE) == 0 and not window["zoomed"]
    wanted_ex = WS_EX_APPWINDOW | WS_EX_ACCEPTFILES | WS_EX_WINDOWEDGE
    assert window["ex_style"] & wanted_ex == wanted_ex
    assert window["ex_style"] & NEVER_EX == 0
    assert window["owner"] == 0 and not window["window_icon"] and not window["class_icon"]
    # Wine without a window manager leaves the caption and frame undrawn: the picture shows the
    # client area only, at the client origin.
    time.sleep(0.5)
    screenshot(SCREENSHOTS / f"display-windowed-{desktop_dpi}dpi-wine.png", xvfb)
    inspector.run("send-close")
    code, stdout, _ = running.end()
    assert code == 0
    # The monitor in physical pixels, whatever the scale.
    width, height = size(monitor["rect"])
    assert stdout.splitlines()[1] == f"skärm: {monitor['name']} ({width}x{height})"


@pytest.mark.parametrize("mode", [{}, WINDOWED], ids=["fullscreen", "windowed"])
def test_a_change_of_scale_keeps_the_windowed_logical_size_and_leaves_fullscreen(start_display,
                                                                                inspector, mode):
    running = start_display(mode)
    windowed = mode == WINDOWED
    if windowed:
        # As by the user: the logical size to keep is this one now, not the configured one.
        assert inspector.run("resize-client", "pelto", "600", "400").returncode == 0
    before = inspector.describe()
    # Wine never changes a window's scale itself, so the message comes from the test, with the
    # system's own suggestion of where the window goes (its DPI is the desktop's, so that the
    # frame Wine draws is the one the display computes with).
    assert inspector.run("dpi-changed", "pelto", "96", "50", "60", "700", "500").returncode == 0
    after = inspector.describe()
    if windowed:
        assert size(after["client"]) == (600, 400)
        assert (after["window"]["left"], after["window"]["top"]) == (50, 60)
    else:
        assert after["window"] == before["window"] == after["monitor"]
    inspector.run("post-close")
    assert running.end()[0] == 0


def test_a_monitor_that_is_not_connected_warns_and_uses_the_first(start_display, inspector):
    running = start_display({**WINDOWED, "monitor": 3})
    (monitor,) = inspector.monitors()
    assert (running.window["window"]["left"], running.window["window"]["top"]) == (
        monitor["rect"]["left"], monitor["rect"]["top"])
    inspector.run("post-close")
    code, stdout, stderr = running.end()
    assert code == 0
    assert stderr == "pelto display: skärm 3 finns inte (1 ansluten(a)) - använder den första\n"
    assert stdout.splitlines()[1].startswith(f"skärm: {monitor['name']} (")


@pytest.mark.parametrize("mode", [{}, WINDOWED], ids=["fullscreen", "windowed"])
@pytest.mark.parametrize("request_", ["send-close", "post-close", "post-quit"])
def test_a_close_request_or_wm_quit_ends_the_process_with_exit_code_zero(start_display, inspector,
                                                                         mode, request_):
    running = start_display(mode)
    assert inspector.run(request_).returncode == 0
    assert running.end()[0] == 0


def test_a_file_dropped_on_the_window_is_taken_as_a_copy_and_ignored(start_display, inspector,
                                                                     display, xvfb):
    running = start_display(WINDOWED)
    pointer_to(xvfb, 300, 300)
    receipt = display.root / "kvitto.txt"
    receipt.write_text("1 kaffe")
    # DROPEFFECT_COPY 1, MOVE 2, LINK 4. Taken as a copy whenever the source allows one, and
    # never as a move: that would have the source delete the file.
    for allowed, taken in [(1 | 2 | 4, 1), (2, 0), (4, 0), (2 | 4, 0)]:
        # Under a loaded Wine the inspector's own drag now and then ends without a word; that
        # says nothing of the window, so the drag is made again. An answer is always checked.
        for _ in range(3):
            result = inspector.run("drop-file", display.path(receipt), str(allowed))
            if result.stdout.strip():
                break
        assert json.loads(result.stdout)["effect"] == taken, f"allowed {allowed}: {result.stderr}"
    assert receipt.read_text() == "1 kaffe"
    assert running.alive() and inspector.describe()["window"] == running.window["window"]
    inspector.run("post-close")
    assert running.end()[0] == 0


def test_without_standard_streams_the_window_opens_all_the_same(start_display, inspector):
    running = start_display(WINDOWED, no_stdio=True)
    assert size(running.window["client"]) == (800, 600)
    inspector.run("post-close")
    assert running.end()[0] == 0


@pytest.mark.parametrize("mode", [{}, WINDOWED], ids=["fullscreen", "windowed"])
def test_no_key_does_anything_but_what_the_system_does_with_alt_f4(start_display, inspector, xvfb,
                                                                   mode):
    running = start_display(mode)
    # The window takes the keys while the pointer is over it (no window manager: X focus
    # follows the pointer).
    pointer_to(xvfb, 100, 100)
    before = inspector.describe()
    keys(xvfb, "F5", "F11", "Escape", "ctrl+r", "alt+Return")
    time.sleep(1)
    assert running.alive()
    after = inspector.describe()
    assert {k: after[k] for k in ("style", "ex_style", "window", "client")} == {
        k: before[k] for k in ("style", "ex_style", "window", "client")}
    # Alt+F4 is the system's: its default window handling turns it into a close request, in
    # fullscreen too, which ends the display like any other. Sent again while the display runs:
    # a loaded Wine may not have taken the first.
    send_until(lambda: keys(xvfb, "alt+F4"), lambda: not running.alive(),
               what="the display ended by Alt+F4")
    assert running.end()[0] == 0


@pytest.mark.parametrize("hide", [True, False], ids=["hideCursor", "hideCursor false"])
def test_the_pointer_is_hidden_over_the_client_area_only(start_display, inspector, xvfb, hide):
    # The window covers (0, 0) to (808, 627) with its frame; the pointer starts inside.
    pointer_to(xvfb, 200, 200)
    running = start_display({**WINDOWED, "hideCursor": hide})
    for x, y, over_client in [(200, 200, True), (1000, 900, False), (300, 300, True),
                              (1200, 100, False)]:
        pointer_to(xvfb, x, y)
        if hide:
            wait_for(lambda: inspector.cursor_showing() != over_client,
                     what=f"the pointer {'hidden' if over_client else 'shown'} at {x}, {y}")
        else:
            time.sleep(0.5)  # time to do what it must not
            assert inspector.cursor_showing(), f"the pointer shown at {x}, {y}"
    inspector.run("post-close")
    assert running.end()[0] == 0


@pytest.fixture
def backdrop(kit, inspector, x_wine_prefix):
    """A window of another program under the display, as the desktop is on a real system: Wine
    hears of the pointer's moves only over windows of its own."""
    process = kit.start("pelto-wininfo", ["backdrop"])
    wait_for(lambda: inspector.run("describe", "pelto-backdrop").returncode == 0,
             what="the backdrop")
    yield
    inspector.run("post-close", "pelto-backdrop")
    try:
        process.communicate(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        end_by_force(process)


def test_the_pointer_is_hidden_over_the_web_views_window_of_another_thread(backdrop,
                                                                          start_display,
                                                                          inspector, xvfb,
                                                                          display):
    # The runtime's browser covers the client area with windows of its own processes, which get
    # the mouse messages there; the stand-in loader's window over it comes from another thread.
    record = display.root / "webview2.jsonl"
    pointer_to(xvfb, 1000, 900)
    running = start_display({**WINDOWED, "hideCursor": True},
                            env={"PELTO_WEBVIEW2_BROWSER_WINDOW": "1",
                                 "PELTO_WEBVIEW2_RECORD": display.path(record)})
    wait_for(lambda: record.exists() and '"browser window"' in record.read_text(),
             what="the browser's window over the client area")
    under = json.loads(inspector.run("window-at", "300", "300").stdout)
    assert under["class"] == "PeltoWebView2StandInBrowser" and under["root_title"] == "pelto"
    assert under["thread"] != under["root_thread"]
    for x, y, over_client in [(300, 300, True), (1000, 900, False), (400, 200, True),
                              (1200, 100, False), (790, 590, True)]:
        pointer_to(xvfb, x, y)
        wait_for(lambda: inspector.cursor_showing() != over_client,
                 what=f"the pointer {'hidden' if over_client else 'shown'} at {x}, {y}")
    inspector.run("post-close")
    assert running.end()[0] == 0
