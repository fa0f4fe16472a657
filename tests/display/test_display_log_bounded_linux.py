"""The display log stays bounded under a page that crashes its renderer at every load, in the real
engine (Qt WebEngine under Xvfb) against the tests' till server: the same fault line again and
again is written at its 1st, 2nd, 4th ... time, each repeat with its count, and a log grown past
the host log's limit is moved aside to one previous generation before the next line."""

import re
import subprocess

import till_server
from pelto_testing import wait_for
from till_display import linux_only

pytestmark = linux_only

LIMIT = 10 * 1024 * 1024
ENDED = "sidans renderingsprocess avslutades (crashed"
SMALL_SCRIPT_HEAP = {"QTWEBENGINE_CHROMIUM_FLAGS": "--js-flags=--max-old-space-size=256"}
REPEAT = re.compile(r" \(samma rad (\d+) gånger sedan (\S+ \S+)\)$")


def test_a_crash_loop_is_folded_and_a_full_log_moved_aside(till, server):
    log = till.display.log
    log.parent.mkdir(parents=True)
    earlier = b"pelto display: an earlier line\n" * (LIMIT // 31 + 1)
    log.write_bytes(earlier)
    assert log.stat().st_size > LIMIT
    server.up(till_server.ENDLESS_MEMORY)
    errors = till.display.root / "stderr.txt"
    with open(errors, "wb") as stream:
        process = till.display.start(
            "--config", str(till.config()), env={"DISPLAY": till.xvfb, **SMALL_SCRIPT_HEAP},
            stdout=subprocess.DEVNULL, stderr=stream)
    till.running.append(process)

    def lines():
        return (till.display.log_text() or "").splitlines()

    # Until the fourth crash is told: its line, folded, carries the count.
    wait_for(lambda: any(REPEAT.search(line) and REPEAT.search(line)[1] == "4" for line in lines()),
             timeout=240, what="the fourth crash told")
    till.stop(process)
    crashes = len(server.beacons("allocating"))
    assert (log.parent / "pelto-display.log.old").read_bytes() == earlier
    written = lines()
    assert written == [line for line in errors.read_text().splitlines()
                       if line.startswith("pelto display: ")]
    messages = [line.split(" ", 4)[4] for line in written]  # without prefix, date and time
    first = messages[0]
    assert first.startswith(ENDED), messages
    first_stamp = " ".join(written[0].split(" ", 4)[2:4])
    # The 2nd, 4th, 8th ...: each the same line with its count since the first.
    for power, message in enumerate(messages[1:], start=1):
        assert message == f"{first} (samma rad {2 ** power} gånger sedan {first_stamp})", messages
    assert crashes >= 2 ** (len(messages) - 1)
