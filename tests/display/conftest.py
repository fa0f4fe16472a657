"""Fixtures of the display's black-box tests (what they share is in display_testing.py).

No run may reach a real display unless a test asks for one: the box of a fatal report would wait
for a click that never comes.
"""

import pytest

import till_server
from display_testing import Display
from till_display import Till
from till_server import TillServer
from unprivileged import display_as
from webview2_engine import Engine
from webview2_recording import Recording


@pytest.fixture(autouse=True)
def no_display(monkeypatch):
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        monkeypatch.delenv(name, raising=False)


@pytest.fixture
def who():
    """Whom the display runs as: the tests' own user, unless a test is parametrized with
    unprivileged.parametrize_who, whose values take this one's place."""
    return None


@pytest.fixture
def display(kit, tmp_path, who):
    if who is None:
        yield Display(kit, tmp_path)
        return
    with display_as(who, kit, tmp_path) as runs:
        yield runs


@pytest.fixture
def server():
    till = TillServer(till_server.DOWN)
    yield till
    till.close()


@pytest.fixture
def till(display, xvfb, server):
    runner = Till(display, xvfb, server)
    yield runner
    for process in list(runner.running):
        runner.stop(process)


@pytest.fixture
def session(display, x_wine_prefix):
    """Runs of the display on the X server under Wine, recording the WebView2 calls into a file
    of the test's own."""
    record = display.root / "webview2.jsonl"
    return display, Recording(record), {"PELTO_WEBVIEW2_RECORD": display.path(record)}


@pytest.fixture
def engine(display, kit, x_wine_prefix):
    """A run of the display on Windows whose engine the test makes fail (webview2_engine.Engine)."""
    return Engine(display, kit)
