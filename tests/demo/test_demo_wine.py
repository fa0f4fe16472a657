"""The demo's Wine option: the Windows service host restarts the example server it supervises,
and the Windows display ends in its fatal report on a machine without the WebView2 Runtime."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

from demo_testing import left_running
from pelto_testing import BIN, PLATFORM, wait_for

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="the demo's Windows programs")

ROOT = Path(__file__).resolve().parents[2]
HOST_LINE = re.compile(r"^\[pelto-service [^]]+\] (.*)$")
FATAL = "pelto display: kunde inte skapa webbvyn: "


def test_wine_demo_restarts_the_server_and_shows_the_displays_fatal_report(tmp_path):
    work = tmp_path / "demo"
    result = subprocess.run(
        [sys.executable, str(ROOT / "scripts" / "demo.py"), "--wine", "--work", str(work),
         "--windows-build", str(BIN.parent)],
        stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    text = result.stdout.decode()
    assert result.returncode == 0, text + result.stderr.decode()

    log = (work / "ProgramData" / "PELTO" / "logs" / "kassa.log").read_text()
    messages = [m.group(1) for m in map(HOST_LINE.match, log.splitlines()) if m]
    assert [m.split(" ")[0] for m in messages] == ["startar", "avslutades:", "startar", "startar"]
    assert messages[1] == "avslutades: exit code: 1"
    requests = (work / "requests.log").read_text()
    assert requests.count(" START pid ") == 2

    # The fatal report as the display writes it, and the same line from its log, both shown.
    assert f"  display: {FATAL}" in text
    assert f"  display log: {FATAL}" in text
    assert "pelto-display.exe ended with exit code 1" in text
    wait_for(lambda: left_running(work) == [], what="every process of the demo to end")
