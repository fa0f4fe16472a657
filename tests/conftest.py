"""Fixtures shared by all black-box tests (the machinery is in pelto_testing.py)."""

import os
import subprocess
from pathlib import Path

import pytest

from pelto_testing import PLATFORM, Kit, x_server

WINE_SCRIPTS = Path(__file__).resolve().parent / "wine"


@pytest.fixture(scope="session")
def kit():
    return Kit(PLATFORM)


# The X server and the Wine session live as long as one test file, as under CTest, which runs each
# file as a test of its own; a run of the whole tree gets the same.
@pytest.fixture(scope="module")
def xvfb():
    """A private X server for the whole test file; yields its DISPLAY value."""
    with x_server() as name:
        yield name


@pytest.fixture(scope="module")
def x_wine_session(kit, xvfb, tmp_path_factory):
    """Windows: a Wine prefix and session of its own, on the X server from the start; yields the
    prefix (nothing on Linux).

    Wine's desktop process takes its display when the session's first program starts and keeps
    it for a while for every program after: in the shared session, which never has X, every box
    and every window fails at once, and a box test there would either see nothing or leave the
    others' boxes waiting for a click."""
    if not kit.windows:
        yield None
        return
    prefix = tmp_path_factory.mktemp("wine-x") / "prefix"
    subprocess.run([str(WINE_SCRIPTS / "setup-prefix"), str(prefix)], check=True,
                   env={**os.environ, "DISPLAY": xvfb}, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    yield prefix
    subprocess.run([str(WINE_SCRIPTS / "cleanup-prefix"), str(prefix)], timeout=300)


@pytest.fixture
def x_wine_prefix(x_wine_session, xvfb, monkeypatch):
    """The programs a test starts run on the X server (in the Wine session of x_wine_session)."""
    # Wine and Qt take the X display from the Linux environment of their processes.
    monkeypatch.setenv("DISPLAY", xvfb)
    if x_wine_session is not None:
        monkeypatch.setenv("WINEPREFIX", str(x_wine_session))
    return x_wine_session
