"""The web view of the customer display in its real browser engine: where its data lives and
that it lasts, the keyboard and the pointer, zoom, autoplay, size, language, no debugging port,
drawing without OpenGL, and the fatal report when it cannot be made."""

import json
import os
import socket

import pytest

import till_server
from engine_processes import descendants
from pelto_testing import free_port, send_until, wait_for
from till_display import linux_only, last_tick, wait_beacon, wait_ticks

pytestmark = linux_only

def test_two_displays_keep_their_data_apart_and_it_outlives_them(till, server):
    server.up(till_server.RECEIPT)
    kassa1 = till.config("kassa1", path="/kassa1")
    kassa2 = till.config("kassa2", path="/kassa2")
    first = till.start(kassa1)
    till.start(kassa2)
    # Both pages load; each finds nothing stored before it, although they share one origin.
    assert wait_beacon(server, "load", page="/kassa1")["detail"] == ""
    assert wait_beacon(server, "load", page="/kassa2")["detail"] == ""
    for name in ("kassa1", "kassa2"):
        folder = till.webview_folder(name)
        wait_for(lambda: stored_in(folder, f"stored-{name}"), what=f"the storage of {name} on disk")
        assert not stored_in(folder, "stored-kassa1" if name == "kassa2" else "stored-kassa2")
    assert sorted(os.listdir(till.webview_folder(""))) == ["kassa1", "kassa2"]
    # Whether the folder takes files was tried with one, which is gone again.
    assert not [name for name in os.listdir(till.webview_folder("kassa1")) if "pelto" in name]
    # The profile is a persistent one: a new start of kassa1 finds what the last one stored.
    till.stop(first)
    loads = len(kassa1_loads(server))
    till.start(kassa1)
    wait_for(lambda: len(kassa1_loads(server)) > loads, what="the second start's load of kassa1")
    assert kassa1_loads(server)[-1]["detail"] == "stored-kassa1"


def kassa1_loads(server):
    return [b for b in server.beacons("load") if b["page"] == "/kassa1"]


def stored_in(folder, text):
    storage = folder / "Local Storage"
    if not storage.exists():
        return False
    needle = text.encode()
    for root, _, files in os.walk(storage):
        for name in files:
            try:
                if needle in (open(os.path.join(root, name), "rb").read()):
                    return True
            except OSError:
                pass
    return False


def test_a_video_with_sound_starts_by_itself(till, server):
    server.up(till_server.VIDEO)
    till.start(till.config())
    report = wait_for(lambda: server.beacons("playing") + server.beacons("blocked"),
                      what=f"the video's report ({server.describe()})")
    assert report[0]["event"] == "playing" and report[0]["detail"] == "sound", report


def test_the_page_has_the_keyboard_at_start_and_keys_or_the_wheel_do_not_zoom_it(till, server):
    server.up(till_server.KEYS)
    till.start(till.config())
    wait_beacon(server, "load")
    # Nobody clicked the window: the key reaches the page because it has the focus from the start.
    send_until(lambda: till.xdotool("key", "a"),
                    lambda: any(b["detail"] == "a" for b in server.beacons("key")),
                    what=f"the key a reported ({server.describe()})")
    till.xdotool("key", "ctrl+plus", "ctrl+equal", "ctrl+KP_Add", "ctrl+minus", "ctrl+0")
    till.xdotool("mousemove", "200", "200")
    till.xdotool("keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl")
    till.xdotool("key", "b")
    wait_beacon(server, "key", detail="b")
    # A zoom takes effect within moments; two more seconds of the page's clock leave it time to.
    wait_ticks(server, last_tick(server) + 2)
    assert server.beacons("resize") == []
    assert {beacon["zoom"] for beacon in server.beacons()} == {"1"}, server.describe()


@pytest.mark.parametrize("locale, language", [("sv_SE.UTF-8", "sv-SE"), ("de_AT.UTF-8", "de-AT")])
def test_the_accepted_language_is_the_users(till, server, locale, language):
    server.up(till_server.RECEIPT)
    till.start(till.config(), env={"LC_ALL": locale, "LANGUAGE": ""})
    wait_beacon(server, "load")
    accepted = server.page_requests()[0].headers.get("Accept-Language", "")
    assert accepted.split(",")[0] == language, accepted


def listening(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def test_no_remote_debugging_port_opens_whatever_the_environment_or_arguments_ask(till, server):
    server.up(till_server.RECEIPT)
    ports = [free_port() for _ in range(3)]
    till.start(till.config(),
               env={"QTWEBENGINE_REMOTE_DEBUGGING": f"127.0.0.1:{ports[0]}",
                    "QTWEBENGINE_CHROMIUM_FLAGS": f"--remote-debugging-port={ports[1]}"},
               args=["--webEngineArgs", f"--remote-debugging-port={ports[2]}"])
    wait_ticks(server, 2)
    assert [port for port in ports if listening(port)] == []


# Linux's own: nothing of the Windows runtime.
FATAL_HINT = ("\n\nPå Linux visar Qt WebEngine sidan: se att Qt 6 WebEngine med QtWebEngineProcess "
              "är installerat och att kontot får skriva i webbvyns mapp.")


def refusal(folder, make):
    """What the system says when something is made in `folder`: "{} (os error {})"."""
    try:
        make(os.path.join(folder, "pelto-probe"))
    except OSError as error:
        return f"{os.strerror(error.errno)} (os error {error.errno})"
    raise AssertionError(f"{folder} took a new entry")


def a_new_file(path):
    os.close(os.open(path, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o600))


# The kernel's own folders take no new entries from anyone, root included.
KERNEL_FOLDER = "/sys/kernel"


def cannot_be_made(display, case, env):
    """Puts the obstacle of `case` in place; returns the cause the report must name, and whether
    the log can still be written."""
    pelto = display.local_app_data / "PELTO"
    folder = pelto / "webview" / "kassa"
    if case == "a file in place of the webview folder":
        pelto.mkdir(parents=True)
        (pelto / "webview").write_text("")
        return f"{folder}: Not a directory (os error 20)", True
    if case == "a file in place of the configuration's folder":
        folder.parent.mkdir(parents=True)
        folder.write_text("")
        return f"{folder}: Not a directory (os error 20)", True
    if case == "a file in place of the user data folder's parent":
        display.local_app_data.write_text("")
        return f"{pelto}: Not a directory (os error 20)", False
    if case == "a folder without write permission":
        if os.geteuid() == 0:
            pytest.skip("root writes into a folder whatever its permission bits say; the case of "
                        "the kernel's folder stops root too")
        folder.mkdir(parents=True)
        folder.chmod(0o500)
        return f"{folder}: Permission denied (os error 13)", True
    if case == "a folder that takes no file, root included":
        folder.parent.mkdir(parents=True)
        folder.symlink_to(KERNEL_FOLDER)
        return f"{folder}: {refusal(KERNEL_FOLDER, a_new_file)}", True
    if case == "a user data folder that takes no folder, root included":
        display.local_app_data.mkdir()
        pelto.symlink_to(KERNEL_FOLDER)
        return f"{pelto / 'webview'}: {refusal(KERNEL_FOLDER, os.mkdir)}", False
    if case == "a log that cannot be written beside a usable data folder":
        (pelto / "pelto-display.log").mkdir(parents=True)
        env["QTWEBENGINEPROCESS_PATH"] = str(display.root / "missing" / "QtWebEngineProcess")
        return env["QTWEBENGINEPROCESS_PATH"] + ": No such file or directory (os error 2)", False
    if case == "no engine process":
        env["QTWEBENGINEPROCESS_PATH"] = str(display.root / "missing" / "QtWebEngineProcess")
        return env["QTWEBENGINEPROCESS_PATH"] + ": No such file or directory (os error 2)", True
    assert case == "a path that is not UTF-8"
    env["LOCALAPPDATA"] = os.fsdecode(bytes(display.local_app_data) + b"\xff")
    return f"{display.local_app_data}\ufffd/PELTO/webview/kassa: sökvägen är inte UTF-8", True


@pytest.mark.parametrize("case", [
    "a file in place of the webview folder", "a file in place of the configuration's folder",
    "a file in place of the user data folder's parent", "a folder without write permission",
    "a folder that takes no file, root included",
    "a user data folder that takes no folder, root included",
    "a log that cannot be written beside a usable data folder", "no engine process",
    "a path that is not UTF-8"])
def test_a_web_view_that_cannot_be_made_is_the_fatal_report(display, server, x_wine_prefix, case):
    config = display.root / "kassa.json"
    config.write_text(json.dumps({"port": server.port, "fullscreen": False}))
    env = {}
    if "root included" in case and not os.path.isdir(KERNEL_FOLDER):
        pytest.skip(f"no {KERNEL_FOLDER} here")
    cause, logged = cannot_be_made(display, case, env)
    # Found before the engine is given the folder: it would quietly keep its data in memory and
    # the display would run, never ending in a report.
    result, box = display.run_to_box("--config", str(config), env=env)
    assert result.returncode == 1
    message = f"kunde inte skapa webbvyn: {cause}{FATAL_HINT}"
    assert result.stderr.decode() == f"pelto display: {message}\n"
    local = os.fsencode(env.get("LOCALAPPDATA", display.local_app_data))
    log = local + b"/PELTO/pelto-display.log"
    if logged:
        assert open(log, "rb").read().decode() == f"pelto display: {message}\n"
    else:
        assert not os.path.isfile(log)
    shown = os.fsdecode(log).encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    assert box == f"{message}\n\nLogg: {shown}"
    assert server.log == []


@pytest.mark.parametrize("hide_cursor", [True, False])
def test_the_pointer_over_the_page_follows_hide_cursor_whatever_pointer_the_page_asks_for(
        till, server, hide_cursor):
    server.up(till_server.POINTER)
    till.start(till.config(hideCursor=hide_cursor))
    wait_beacon(server, "load")
    # Over the page, which asks for a text pointer, in two places: the engine sets its pointer
    # as the mouse moves.
    for x, y in ((300, 300), (320, 310)):
        till.xdotool("mousemove", str(x), str(y))
        wait_ticks(server, last_tick(server) + 1)
    assert (till.cursor() == "blank") == hide_cursor


def test_the_page_covers_the_window_at_every_size(till, server):
    server.up(till_server.RECEIPT)
    till.start(till.config(width=800, height=600))
    assert wait_beacon(server, "load")["size"] == "800x600"
    for width, height in ((640, 480), (1024, 700), (800, 600)):
        till.xdotool("search", "--name", "^pelto$", "windowsize", str(width), str(height))
        wait_beacon(server, "resize", size=f"{width}x{height}")


def test_nothing_of_the_display_lies_outside_the_user_data_folder(till, server, display):
    # The home folder holds the user data folder (no LOCALAPPDATA); the engine begins its profile
    # at a default place of its own, and Qt would keep compiled shaders in ~/.cache.
    server.up(till_server.RECEIPT)
    home = display.root / "home"
    home.mkdir()
    process = till.start(till.config("kassa"), env={"HOME": str(home), "LOCALAPPDATA": ""})
    wait_beacon(server, "load")
    wait_ticks(server, 2)
    till.stop(process)
    pelto = home / ".local" / "share" / "PELTO"
    assert (pelto / "webview" / "kassa" / "Local Storage").is_dir()
    outside = [str(path.relative_to(home)) for path in home.rglob("*")
               if path not in pelto.parents and pelto not in path.parents and path != pelto]
    assert outside == []


# Vendor libraries of OpenGL (the dispatch libraries libGLX.so and libEGL.so come with Qt anyway).
OPENGL_DRIVERS = ("libGLX_", "libEGL_", "_dri.so", "libLLVM")


def opengl_drivers_of(pid):
    found = set()
    for process in [pid] + descendants(pid):
        try:
            maps = open(f"/proc/{process}/maps").read()
        except OSError:
            continue
        found |= {line.split()[-1].rsplit("/", 1)[-1] for line in maps.splitlines()
                  if any(driver in line.split()[-1] for driver in OPENGL_DRIVERS)}
    return found


@pytest.mark.parametrize("backend", [None, "", "rhi"],
                         ids=["as it comes", "no backend named", "OpenGL asked for"])
def test_the_page_is_drawn_without_opengl_unless_a_technician_asks_for_it(till, server, backend):
    # OpenGL would hold a third of the display's memory for good; a technician may still want it.
    if backend and not any(os.path.exists(f"{folder}/libGLX_mesa.so.0") for folder in
                           ("/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib")):
        pytest.skip("no OpenGL driver on this machine to be asked for")
    server.up(till_server.RECEIPT)
    process = till.start(till.config(), env={} if backend is None else {"QT_QUICK_BACKEND": backend})
    wait_ticks(server, 2)
    drivers = opengl_drivers_of(process.pid)
    if backend:
        assert drivers
    else:
        assert drivers == set()
