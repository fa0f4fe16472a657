"""The customer monitor stays on while the display runs, and is let go when it ends. Under X (the
tests' Xvfb) a second client sets the screen saver to come on after 2 s without input and watches
it: it stays off while a display runs, and comes on once the display has ended (killed: the X
server lets go of a client's suspension when its connection closes). Under Wine, whose power
calls are stubs that keep the state and tell of each call on its warning channel, the display's
call with ES_CONTINUOUS | ES_DISPLAY_REQUIRED is seen there, and it succeeds (no warning of the
display's own). Under Wayland (weston, headless, with its kiosk shell) the display's own protocol
log shows it bind the compositor's idle inhibit manager and make an inhibitor on its window's
surface."""

import contextlib
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

import pytest

from display_testing import XSession, end_by_force
from pelto_testing import PATIENCE, wait_for
from test_window_wayland import weston

# The watch of a display that runs: five times the saver's idle time.
SAVER_SECONDS = 2
WATCH_SECONDS = 10
WARNING = "skärmen kan inte hållas tänd"


def config(display):
    path = display.root / "kassa.json"
    # Nothing listens at port 1: the engine's error page, which is all the same here.
    path.write_text(json.dumps({"port": 1, "fullscreen": False, "width": 640, "height": 480}))
    return display.path(path)


def test_under_x_the_screen_saver_stays_off_while_the_display_runs_and_comes_on_after(
        display, kit, xvfb):
    if kit.windows:
        pytest.skip("the X server's screen saver is the Linux display's")
    x = XSession(kit, xvfb)
    errors = display.root / "stderr.txt"
    with open(errors, "wb") as stream:
        process = display.start("--config", config(display),
                                env={"DISPLAY": xvfb},
                                stdout=subprocess.DEVNULL, stderr=stream)
    try:
        x.find_window()
        watched = x.x(kit.program("pelto-xprobe"), "saver-watch", str(SAVER_SECONDS),
                      str(WATCH_SECONDS)).strip()
        assert process.poll() is None
    finally:
        end_by_force(process)
    assert watched == "off"
    assert x.x(kit.program("pelto-xprobe"), "saver-watch", str(SAVER_SECONDS),
               str(int(PATIENCE) - 10)).strip() == "on", "let go when the display ended"
    assert WARNING not in errors.read_text()


def test_under_wine_the_display_asks_for_the_monitor_to_stay_on(display, kit, x_wine_prefix,
                                                                monkeypatch):
    if not kit.windows:
        pytest.skip("SetThreadExecutionState is the Windows display's")
    monkeypatch.setenv("WINEDEBUG", "-all,warn+ntdll")
    errors = display.root / "stderr.txt"
    env = {"PELTO_WEBVIEW2_RECORD": display.path(display.root / "webview2.jsonl")}
    with open(errors, "wb") as stream:
        process = display.start("--config", config(display), env=env,
                                stdout=subprocess.DEVNULL, stderr=stream)
    try:
        # 0x80000002: ES_CONTINUOUS | ES_DISPLAY_REQUIRED.
        wait_for(lambda: "NtSetThreadExecutionState (0x80000002," in errors.read_text(
            errors="replace"), what="the display's request to keep the monitor on")
        assert process.poll() is None
    finally:
        end_by_force(process)
    assert WARNING not in errors.read_text(errors="replace")



@contextlib.contextmanager
def under_weston(kit, folder, errors, env):
    with weston(folder, "--backend=headless-backend.so", "--width=1280", "--height=800",
                "--shell=kiosk-shell.so") as reach, open(errors, "wb") as stream:
        process = subprocess.Popen([kit.program("pelto-display"), "--config", str(folder / "kassa.json")],
                                   env={**os.environ, **reach, **env, "LOCALAPPDATA": str(folder)},
                                   cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=stream)
        try:
            yield process
        finally:
            end_by_force(process)


@contextlib.contextmanager
def under_cage(kit, folder, errors, env):
    """cage, headless, as the kiosk unit runs it: the display its one client."""
    prefix = []
    if os.getuid() == 0:
        # cage refuses to run as root; the display then needs a folder that nobody can use.
        nobody = pwd.getpwnam("nobody")
        program = Path(kit.program("pelto-display"))
        closed = [path for path in program.parents if path.stat().st_mode & 0o001 == 0]
        if closed:
            pytest.skip(f"{closed[0]} is closed to the user cage runs as")
        os.chown(folder, nobody.pw_uid, nobody.pw_gid)
        prefix = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                  "--clear-groups"]
    environment = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": str(folder),
                   "LOCALAPPDATA": str(folder), "HOME": str(folder), "WLR_BACKENDS": "headless",
                   "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
                   "QT_QPA_PLATFORM": "wayland", **env}
    with open(errors, "wb") as stream:
        process = subprocess.Popen([*prefix, "cage", "--", kit.program("pelto-display"), "--config",
                                    str(folder / "kassa.json")],
                                   env=environment, cwd=folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stream,
                                   start_new_session=True)
    try:
        yield process
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout=PATIENCE)


# WAYLAND_DEBUG=client: every request the display sends, with the objects it names.
INHIBITOR = re.compile(r"zwp_idle_inhibit_manager_v1@\d+\.create_inhibitor\("
                       r"new id zwp_idle_inhibitor_v1@\d+, wl_surface@(\d+)\)")
NO_INHIBITION = f"pelto display: {WARNING}: Wayland-kompositorn saknar zwp_idle_inhibit_manager_v1\n"


@pytest.mark.parametrize("compositor, offers", [(under_cage, True), (under_weston, False)],
                         ids=["cage", "weston 10"])
def test_under_wayland_the_display_inhibits_the_compositors_idle_on_its_window(
        kit, compositor, offers):
    """cage offers idle inhibition, weston 10 does not: there the display says so and runs on."""
    if kit.windows:
        pytest.skip("Wayland is the Linux display's")
    folder = Path(tempfile.mkdtemp(prefix="pelto-wayland-"))
    errors = folder.parent / (folder.name + ".stderr")
    try:
        (folder / "kassa.json").write_text(
            json.dumps({"port": 1, "fullscreen": False, "width": 640, "height": 480}))
        env = {"WAYLAND_DEBUG": "client"}
        with compositor(kit, folder, errors, env) as process:
            def log():
                return errors.read_text(errors="replace")

            wait_for(lambda: INHIBITOR.search(log()) or NO_INHIBITION in log(),
                     what="the display's idle inhibitor or its warning")
            assert process.poll() is None, "the display runs on"
        text = log()
        if offers:
            made = INHIBITOR.search(text)
            assert made, text[-4000:]
            # The surface is the window's: the one Qt gave the compositor's shell role.
            assert re.search(rf"xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@\d+, "
                             rf"wl_surface@{made.group(1)}\)", text), text[-4000:]
            assert WARNING not in text
        else:
            assert NO_INHIBITION in text and not INHIBITOR.search(text)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        errors.unlink(missing_ok=True)
