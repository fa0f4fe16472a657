"""Fixtures shared by all black-box tests (the machinery is in pelto_testing.py)."""

import os
import subprocess

import pytest

from pelto_testing import PLATFORM, Kit


@pytest.fixture(scope="session")
def kit():
    return Kit(PLATFORM)


@pytest.fixture(scope="session")
def xvfb():
    """A private X server for the whole test file; yields its DISPLAY value."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,),
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        pytest.fail("Xvfb did not start")
    yield ":" + number
    server.terminate()
    server.wait(timeout=30)
