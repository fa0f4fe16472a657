"""The Qt display window under X, on a bare X server (a kiosk session has no window manager)
and under Openbox: where it lies, what ends it, the pointer over it, and keys that must do
nothing. Everything is read from the X server."""

import json

import pytest

from display_testing import ADDRESS_PREFIX, DEFAULT_ADDRESS, XSession, window_manager

from pelto_testing import BIN, PATIENCE, PLATFORM, send_until, wait_for, x_server

pytestmark = pytest.mark.skipif(PLATFORM != "linux", reason="the Qt window; Wine's has tests of its own")

SCREEN = (0, 0, 1280, 1024)
SCREENSHOTS = BIN.parent / "screenshots"


@pytest.fixture(scope="module", params=["bare", "openbox"])
def session(request, kit):
    with x_server() as name:
        if request.param == "openbox":
            with window_manager(name):
                yield XSession(kit, name, managed=True)
        else:
            yield XSession(kit, name, managed=False)


class Window:
    """A running display and its window."""

    def __init__(self, display, session, config, env=None):
        path = display.root / "kund.json"
        path.write_text(json.dumps(config))
        self.session = session
        self.process = display.start("--config", str(path), env={"DISPLAY": session.name, **(env or {})})
        self.id = session.find_window()

    def close_and_wait(self):
        self.session.close(self.id)
        stdout, stderr = self.process.communicate(timeout=PATIENCE)
        return self.process.returncode, stdout.decode(), stderr.decode()

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate(timeout=PATIENCE)


@pytest.fixture
def open_window(display, session):
    windows = []

    def open_with(config, env=None):
        windows.append(Window(display, session, config, env))
        return windows[-1]

    yield open_with
    for window in windows:
        window.end()


def screenshot(session, name):
    session.screenshot(SCREENSHOTS / f"qt-{name}-{'openbox' if session.managed else 'bare'}.png")


def test_fullscreen_covers_the_whole_screen_and_a_close_request_ends_with_zero(session, open_window):
    window = open_window({})
    # The window manager may still be making it fullscreen when it is first mapped.
    wait_for(lambda: session.geometry(window.id) == (SCREEN, SCREEN), what="the window to cover the screen")
    screenshot(session, "fullscreen")
    code, stdout, stderr = window.close_and_wait()
    assert code == 0
    assert stderr == ""
    address, monitor = stdout.splitlines()
    assert address == ADDRESS_PREFIX + DEFAULT_ADDRESS
    assert monitor.startswith("skärm: ") and monitor.endswith(" (1280x1024)"), monitor


def test_windowed_has_its_logical_size_at_the_screen_corner(session, open_window):
    window = open_window({"fullscreen": False, "width": 800, "height": 600})

    def placed():
        client, frame = session.geometry(window.id)
        return client[2:] == (800, 600) and frame[:2] == (0, 0) and (client, frame)

    client, frame = wait_for(placed, what="the window at its size and place")
    if session.managed:
        assert client[1] > 0 and frame[3] > 600, "a caption above the client area"
    else:
        assert client == frame == (0, 0, 800, 600)
    screenshot(session, "windowed")
    assert window.close_and_wait()[0] == 0


@pytest.mark.parametrize("width, height, client", [(0, 0, (1, 1)), (4294967295, 70000, (1280, 1024))],
                         ids=["no size", "beyond every screen"])
def test_a_windowed_size_of_nothing_or_beyond_the_screens_still_gives_a_window(session, open_window,
                                                                               width, height, client):
    # Nothing would leave no window to close; a size beyond the screens, gigabytes of buffer.
    window = open_window({"fullscreen": False, "width": width, "height": height})
    wait_for(lambda: session.geometry(window.id)[0][2:] == client, what="the window at its size")
    assert window.close_and_wait()[0] == 0


@pytest.mark.parametrize("scale", ["1.5", "1.75"])
def test_at_a_fractional_scale_fullscreen_still_covers_every_pixel_and_no_more(session, open_window,
                                                                              scale):
    # Qt's logical rectangle of the screen, in whole logical pixels, is a pixel off at these.
    env = {"QT_SCALE_FACTOR": scale}
    window = open_window({}, env)
    wait_for(lambda: session.geometry(window.id) == (SCREEN, SCREEN), what="the window to cover the screen")
    code, stdout, _ = window.close_and_wait()
    assert code == 0 and stdout.endswith(" (1280x1024)\n"), "the report gives the physical size"
    window = open_window({"fullscreen": False, "width": 600, "height": 400}, env)
    size = {"1.5": (900, 600), "1.75": (1050, 700)}[scale]
    wait_for(lambda: session.geometry(window.id)[0][2:] == size, what="the logical size at the scale")


@pytest.mark.parametrize("hide", [True, False], ids=["hideCursor", "hideCursor false"])
def test_the_pointer_is_hidden_over_the_client_area_only(session, open_window, hide):
    session.move_pointer(1200, 1000)
    window = open_window({"fullscreen": False, "width": 800, "height": 600, "hideCursor": hide})
    wait_for(lambda: session.geometry(window.id)[0][2:] == (800, 600), what="the window")
    assert session.cursor() != "blank"
    for _ in range(2):
        session.move_pointer(400, 300)
        if hide:
            wait_for(lambda: session.cursor() == "blank", what="the pointer to be hidden")
        else:
            # Nothing to wait for: give the program the time it would need to get it wrong.
            session.x("sleep", "0.5")
            assert session.cursor() != "blank"
        session.move_pointer(1200, 1000)
        wait_for(lambda: session.cursor() != "blank", what="the pointer to be shown")
    assert window.close_and_wait()[0] == 0


def test_a_pointer_already_over_the_window_is_hidden_without_a_move(session, open_window):
    session.move_pointer(640, 512)
    open_window({})
    wait_for(lambda: session.cursor() == "blank", what="the pointer to be hidden")


KEYS = ["F5", "F11", "Escape", "ctrl+r", "ctrl+q", "ctrl+w", "ctrl+plus", "alt+Left", "alt+F4"]


def test_no_key_does_anything(session, open_window):
    for config, geometry in [({}, (SCREEN, SCREEN)), ({"fullscreen": False, "width": 640, "height": 480}, None)]:
        window = open_window(config)
        expected = wait_for(lambda: geometry or (session.geometry(window.id)[0][2:] == (640, 480)
                                                 and session.geometry(window.id)),
                            what="the window")
        wait_for(lambda: session.geometry(window.id) == expected, what="the window in place")
        session.x("xdotool", "windowfocus", "--sync", str(window.id))
        for key in KEYS:
            if session.managed and key == "alt+F4":
                continue  # Openbox's own binding: the close request, tried below
            session.x("xdotool", "key", "--clearmodifiers", key)
        session.x("sleep", "0.5")
        assert window.process.poll() is None, "still running"
        assert session.geometry(window.id) == expected
        if session.managed:
            # What the system does with Alt+F4: Openbox asks the window to close. Sent again while
            # the display runs: on a loaded machine the first may come before Openbox has it.
            send_until(lambda: session.x("xdotool", "key", "alt+F4"),
                       lambda: window.process.poll() is not None, what="the display closed by Alt+F4")
            assert window.process.wait(timeout=PATIENCE) == 0
        else:
            assert window.close_and_wait()[0] == 0
