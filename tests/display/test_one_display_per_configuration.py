"""One display per configuration, with real processes: a second start of a configuration that a
display already shows ends in the fatal report before its window, without a box over the first
one's page, while another configuration starts beside it; the lock goes with the first display
however it ends, SIGKILL included; and a lock file that cannot be locked (a folder or a link in
its place, a file the user may not open) refuses the start, naming the file. On Windows under
Wine with the recording stand-in for WebView2Loader.dll."""

import fcntl
import json
import os
import subprocess
import tempfile

import pytest

from display_testing import end_by_force
from pelto_testing import PATIENCE, PLATFORM, wait_for

NOBODY = 65534


@pytest.fixture
def env(display, x_wine_prefix):
    """The runs' environment, beside the test's X server (a Wine session of its own on Windows):
    on Windows the stand-in loader, recording into a file of the test's own."""
    if display.kit.windows:
        return {"PELTO_WEBVIEW2_RECORD": display.path(display.root / "webview2.jsonl")}
    return {}


def config(display, name):
    path = display.root / f"{name}.json"
    # Nothing listens at port 1: the page is the engine's error page, which is all the same here.
    path.write_text(json.dumps({"port": 1, "fullscreen": False, "width": 640, "height": 480}))
    return display.path(path)


def shown(display, name, env):
    """A display of `name` past its lock and showing its window, still running."""
    pidfile = display.root / f"{name}.pid"
    pidfile.unlink(missing_ok=True)
    process, lines = display.start_to_window("--config", config(display, name), env=env,
                                             pidfile=pidfile if display.kit.windows else None)
    assert process.poll() is None, lines
    process.pidfile = pidfile
    return process


def end_abruptly(display, process):
    """SIGKILL on Linux; TerminateProcess under Wine, where the process the test started is the
    launcher, which then ends with the display."""
    if display.kit.windows:
        wait_for(lambda: process.pidfile.exists() and process.pidfile.read_text().strip(),
                 what="the display's process id")
        display.kit.end_written(process.pidfile)
    else:
        process.kill()
    end_by_force(process)


def test_a_configuration_already_shown_ends_in_the_fatal_report_until_its_display_ends(display,
                                                                                       env):
    first = shown(display, "kassa", env)
    other = shown(display, "kassa2", env)
    try:
        result, box = display.run_to_box("--config", config(display, "kassa"), env=env)
        folder = display.path(display.local_app_data / "PELTO" / "webview" / "kassa")
        message = f"konfigurationen kassa visas redan av en annan pelto-display - den använder {folder}"
        assert result.returncode == 1
        # The page address, then the report: the monitor is never reported, no window made.
        assert result.stdout.decode().splitlines() == ["pelto display -> http://127.0.0.1:1/customer"]
        assert result.stderr.decode() == f"pelto display: {message}\n"
        assert display.log_text() == f"pelto display: {message}\n"
        assert box is None, "nothing over the first display's page"
        # Killed, the first display leaves no lock behind: the next start shows its window.
        end_abruptly(display, first)
        first = shown(display, "kassa", env)
    finally:
        for process in (first, other):
            end_by_force(process)


@pytest.mark.parametrize("case", ["a folder", "a dangling link", "a link to /dev/null",
                                  "a file of mode 000"])
def test_a_lock_file_that_cannot_be_locked_refuses_the_start_naming_the_file(display, env, case):
    folder = display.local_app_data / "PELTO" / "webview" / "kassa"
    folder.mkdir(parents=True)
    lock = folder / "display.lock"
    target = display.root / "elsewhere.lock"
    held = None
    error = "not a regular file"
    if case == "a folder":
        lock.mkdir()
        if display.kit.windows:
            error = "Access denied. (os error 5)"
    elif display.kit.windows:
        pytest.skip("links and modes of the Linux file system")
    elif case == "a dangling link":
        lock.symlink_to(target)
    elif case == "a link to /dev/null":
        lock.symlink_to("/dev/null")
        # An unrelated program's lock on what the link points to changes nothing.
        held = os.open("/dev/null", os.O_RDONLY)
        fcntl.flock(held, fcntl.LOCK_EX)
    else:
        if os.geteuid() == 0:
            pytest.skip("root opens a file whatever its mode says: see the case run as nobody")
        lock.touch(mode=0o000)
        error = "Permission denied (os error 13)"
    try:
        result, box = display.run_to_box("--config", config(display, "kassa"), env=env)
    finally:
        if held is not None:
            os.close(held)
    message = f"konfigurationen kassa kan inte låsas: {display.path(lock)}: {error}"
    assert result.returncode == 1
    assert result.stdout.decode().splitlines() == ["pelto display -> http://127.0.0.1:1/customer"]
    assert result.stderr.decode() == f"pelto display: {message}\n"
    assert display.log_text() == f"pelto display: {message}\n"
    assert box == f"{message}\n\nLogg: {display.path(display.log)}"
    assert not target.exists(), "nothing made where a link points"


@pytest.mark.skipif(PLATFORM != "linux" or os.geteuid() != 0,
                    reason="as root on Linux: the display is run as nobody, whom mode 000 stops")
def test_a_lock_file_of_mode_000_refuses_a_display_that_runs_as_nobody(kit):
    # Folders of the test's own that nobody may enter: the test runs as root, its tmp_path is root's.
    with tempfile.TemporaryDirectory() as root:
        os.chmod(root, 0o755)
        folder = os.path.join(root, "lad", "PELTO", "webview", "kassa")
        os.makedirs(folder)
        for path in (os.path.join(root, "lad"), os.path.join(root, "lad", "PELTO"),
                     os.path.dirname(folder), folder):
            os.chown(path, NOBODY, NOBODY)
        lock = os.path.join(folder, "display.lock")
        os.close(os.open(lock, os.O_CREAT | os.O_WRONLY, 0o000))
        os.chown(lock, NOBODY, NOBODY)
        config = os.path.join(root, "kassa.json")
        with open(config, "w") as file:
            file.write('{"port": 1}')
        result = subprocess.run(
            ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
             kit.program("pelto-display"), "--config", config],
            env={"PATH": os.environ["PATH"], "HOME": root,
                 "LOCALAPPDATA": os.path.join(root, "lad")},
            capture_output=True, timeout=PATIENCE)
        message = f"konfigurationen kassa kan inte låsas: {lock}: Permission denied (os error 13)"
        assert result.returncode == 1
        assert result.stderr.decode() == f"pelto display: {message}\n"
        with open(os.path.join(root, "lad", "PELTO", "pelto-display.log")) as log:
            assert log.read() == f"pelto display: {message}\n"
