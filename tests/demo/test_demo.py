"""The README's first command, headless: the demo's short form under Xvfb, with the host log and
the example server's request log as witnesses of both recoveries."""

import os
import re
import signal
import subprocess
import sys
from pathlib import Path

import pytest

from demo_testing import left_running
from pelto_testing import BIN, PATIENCE, PLATFORM, wait_for

pytestmark = pytest.mark.skipif(PLATFORM != "linux", reason="the demo runs the Linux programs")

ROOT = Path(__file__).resolve().parents[2]
HOST_LINE = re.compile(r"^\[pelto-service [^]]+\] (.*)$")
REQUEST = re.compile(r"^\S+ \S+ GET (\S+) (\d+) \"(.*)\"$")


def demo(work, home, *arguments, **popen):
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment["HOME"] = str(home)
    return subprocess.Popen(
        [sys.executable, str(ROOT / "scripts" / "demo.py"), "--bin", str(BIN), "--work", str(work),
         *arguments],
        env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT, **popen)


def events(work):
    """The request log read as a story: server starts, the demo's switch, the display's page."""
    story = []
    for line in (work / "requests.log").read_text().splitlines():
        if " START pid " in line:
            story.append("start")
            continue
        match = REQUEST.match(line)
        assert match, line
        path, status, agent = match.group(1), int(match.group(2)), match.group(3)
        if path.startswith("/control/unavailable"):
            story.append("503 switch")
        elif path.split("?")[0] == "/customer" and "QtWebEngine" in agent:
            story.append(f"page {status}")
    return story


@pytest.fixture
def home(tmp_path):
    folder = tmp_path / "home"
    folder.mkdir()
    return folder


def test_short_demo_shows_both_recoveries_and_leaves_nothing_behind(tmp_path, home):
    work = tmp_path / "demo"
    process = demo(work, home, "--short")
    output, _ = process.communicate(timeout=600)
    text = output.decode()
    assert process.returncode == 0, text

    messages = [m.group(1) for m in map(HOST_LINE.match, (
        work / "ProgramData" / "PELTO" / "logs" / "kassa.log").read_text().splitlines()) if m]
    assert [m.split(" ")[0] for m in messages] == ["startar", "avslutades:", "startar", "startar"]
    assert messages[1:3] == ["avslutades: signal: 9 (SIGKILL)", "startar om om 1 s"]

    # Collapse repeats: the page is asked for once per load, again and again while it gets 503.
    told = events(work)
    story = [event for i, event in enumerate(told) if i == 0 or told[i - 1] != event]
    assert story == ["start", "page 200", "start", "page 200", "503 switch", "page 503", "page 200"]

    shots = re.findall(r"^demo: screenshot (\S+)$", text, re.M)
    assert [Path(s).stem.split("-", 1)[1] for s in shots] == [
        "customer-page", "server-gone", "back-after-restart", "503-page", "back-after-503"]
    assert all(Path(s).read_bytes().startswith(b"\x89PNG") for s in shots)

    assert left_running(work) == []
    assert list(home.iterdir()) == [], "the demo writes into its work folder only"


def test_ctrl_c_ends_everything_the_demo_started(tmp_path, home):
    work = tmp_path / "demo"
    process = demo(work, home, "--no-screenshots")
    lines = []
    for line in iter(process.stdout.readline, b""):
        lines.append(line.decode())
        if line.startswith(b"demo: the display shows the customer page"):
            break
    assert lines and lines[-1].startswith("demo: the display shows"), "".join(lines)
    # The demo itself, Xvfb, the host, the server, the display (and the engine's helpers).
    assert len(left_running(work)) >= 5
    process.send_signal(signal.SIGINT)
    rest, _ = process.communicate(timeout=PATIENCE)
    assert process.returncode == 130, rest.decode()
    assert "demo: interrupted" in rest.decode()
    wait_for(lambda: left_running(work) == [], what="every process of the demo to end")
