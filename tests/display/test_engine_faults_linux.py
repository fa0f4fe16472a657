"""The customer display comes back from faults of its own web engine, shown in the real engine
(Qt WebEngine under Xvfb) against the tests' till server: a renderer killed, one that runs out of
memory, a page that hangs before or after its marker, and the engine's zygotes killed or
stopped, which only a restart in place mends. Each case shows the page back in a new document
whose ticks reach the server, and the fault's one line on standard error and in the display log;
the time each took is printed. A page that is slow but answers, on a loaded machine, is never
taken for a hung one. The cases run as root and as a user without root, where Chromium's sandbox
is on and the engine's processes are laid out as on a till (see engine_processes.py)."""

import os
import signal
import subprocess
import time
from pathlib import Path

import pytest

import till_server
from engine_processes import open_descriptors, renderers, zombies, zygotes
from pelto_testing import PATIENCE, wait_for
from till_display import WatchedDisplay, linux_only, wait_beacon, wait_ticks
from unprivileged import WITHOUT_ROOT, parametrize_who

pytestmark = linux_only

HUNG = "sidan har inte svarat på 10 s - renderingsprocessen avslutas och sidan laddas om"
ENDED = "sidans renderingsprocess avslutades"
# The page's script heap held small enough that a page allocating without bound ends its own
# renderer within a second, whatever memory the machine has: the engine's own limit, not ours.
SMALL_SCRIPT_HEAP = {"QTWEBENGINE_CHROMIUM_FLAGS": "--js-flags=--max-old-space-size=256"}


def page_back(server, earlier, ticks=3):
    """Waits for a document that was not there before to load and live `ticks` seconds; returns
    the time its load was reported."""
    def found():
        loaded = [b for b in server.beacons("load") if b["doc"] not in earlier]
        ticking = {b["doc"] for b in server.beacons("tick") if int(b["detail"]) >= ticks}
        return next((b for b in loaded if b["doc"] in ticking), None)
    shown = wait_for(found, timeout=2 * PATIENCE, what="the page back")
    return next(r.at for r in server.requests("/beacon", method="POST")
                if r.query["doc"] == shown["doc"] and r.query["event"] == "load")


def record(capsys, what, seconds):
    with capsys.disabled():
        print(f"\n  {what}: {seconds:.1f} s")


def kill_renderer(display):
    display.renderer()
    for pid in renderers(display.process.pid):
        os.kill(pid, signal.SIGKILL)
    return time.monotonic()


@parametrize_who
@pytest.mark.parametrize("case", ["customer page", "error page", "out of memory"])
def test_a_renderer_that_ends_is_replaced_and_the_page_comes_back(till, server, capsys, case):
    # The documents before the fault are taken before it: the page that comes back with the next
    # reload may report before the test would look again.
    if case == "error page":
        display = WatchedDisplay(till, till.config())
        # The server is down: the display is on the engine's error page, retrying every second.
        display.renderer()
        time.sleep(3)
        earlier = set(server.documents())
        ended = kill_renderer(display)
        server.up(till_server.RECEIPT)
        kind = "killed, exit code 9"
    elif case == "customer page":
        server.up(till_server.RECEIPT)
        display = WatchedDisplay(till, till.config())
        wait_beacon(server, "tick")
        earlier = set(server.documents())
        ended = kill_renderer(display)
        kind = "killed, exit code 9"
    else:
        server.up(till_server.ENDLESS_MEMORY)
        display = WatchedDisplay(till, till.config(), env=SMALL_SCRIPT_HEAP)
        wait_beacon(server, "allocating")
        earlier = set(server.documents())
        ended = time.monotonic()
        server.mode = till_server.RECEIPT
        kind = "crashed"
    back = page_back(server, earlier)
    record(capsys, f"renderer ended ({case}) to the page back", back - ended)
    lines = display.lines()
    assert len(lines) == 1 and lines[0].startswith(f"{ENDED} ({kind}"), lines
    assert lines[0].endswith(" - sidan laddas om om 1 s"), lines


@parametrize_who
@pytest.mark.parametrize("mode", [till_server.HANG_AFTER_MARKER, till_server.HANG_BEFORE_MARKER])
def test_a_hung_page_has_its_renderer_ended_and_is_back_within_30_s(till, server, capsys, mode):
    server.up(mode)
    display = WatchedDisplay(till, till.config())
    hung = wait_beacon(server, "hang")
    began = next(r.at for r in server.requests("/beacon", method="POST") if r.query["event"] == "hang")
    server.mode = till_server.RECEIPT
    hung_renderer = display.renderer()
    back = page_back(server, {hung["doc"]})
    record(capsys, f"hang ({mode}) to the page back", back - began)
    assert back - began < 30, server.describe()
    # Told once, as the hang: the end that the display itself asked for is no news.
    assert display.lines() == [HUNG]
    assert hung_renderer not in renderers(display.process.pid)


@pytest.fixture
def loaded_machine():
    """A burner on every core for the test's length. They run at nice 10 and the display at 19,
    so that the display gets a small share of the machine (a nice-19 process weighs 15 against a
    nice-10 one's 110) while the machine's other users, at nice 0, are hardly slowed. `nice` runs
    each burner in its own place, so the process the test ends is the burner itself, and each
    ends by itself after ten minutes should the test never get to end it."""
    burn = "import time\nend = time.monotonic() + 600\nwhile time.monotonic() < end: pass"
    burners = [subprocess.Popen(["nice", "-n", "10", "/usr/bin/python3", "-c", burn])
               for _ in range(len(os.sched_getaffinity(0)))]
    yield ["nice", "-n", "19"]
    for burner in burners:
        burner.kill()
        burner.wait(timeout=PATIENCE)


# Each keeps the page from answering at once: its own script busy six seconds at a time, a
# server slower than the probe's deadline (every wait of the watchdog's a question to a document
# that is about to go), and a page without marker reloaded every second.
# The till's own case only: the probe does not depend on the layout, and each case takes a minute.
@pytest.mark.parametrize("who", [WITHOUT_ROOT])
@pytest.mark.parametrize("mode", [till_server.BUSY, till_server.SLOW, till_server.UNMARKED])
def test_a_page_that_is_slow_but_answers_is_never_ended_on_a_loaded_machine(
        till, server, loaded_machine, capsys, mode):
    server.slow_seconds = 12
    server.up(mode)
    display = WatchedDisplay(till, till.config(), prefix=loaded_machine)
    if mode == till_server.UNMARKED:
        wait_for(lambda: len(server.page_requests()) >= 20, timeout=2 * PATIENCE,
                 what="twenty reloads")
        server.mode = till_server.RECEIPT
        # A page without marker lives a second; the customer page, shown, lives on.
        token = wait_ticks(server, 3)
    else:
        token = wait_for(lambda: next((b["doc"] for b in server.beacons("load")), None),
                         timeout=2 * PATIENCE, what="the customer page")
    shown = time.monotonic()
    first = renderers(display.process.pid)
    # Long enough for the probe to have asked eight times, with the page at its slowest.
    wait_for(lambda: display.lines() or time.monotonic() - shown > 40, timeout=2 * PATIENCE,
             what="40 s of the page")
    record(capsys, f"{mode} page shown on a loaded machine, unharmed for", time.monotonic() - shown)
    ticked = max(int(b["detail"]) for b in server.beacons("tick") if b["doc"] == token)
    # Still running its own script, in the same document.
    wait_for(lambda: any(b["doc"] == token and int(b["detail"]) > ticked
                         for b in server.beacons("tick")), what="a later tick")
    assert display.lines() == []
    assert renderers(display.process.pid) == first
    if mode == till_server.BUSY:
        assert server.documents() == [token]


LOST = "motorn har förlorat en zygotprocess (pid "
RESTART = " - skärmen startas om om 1 s"


def engine_afresh(display, server, earlier, old_zygotes):
    """Waits for the display's new run: the page back in a new document, the engine's zygotes
    new ones, and nothing of the old run left unreaped; returns the time the page loaded."""
    back = page_back(server, earlier, ticks=1)
    assert display.process.poll() is None  # the same process, running the program afresh
    wait_for(lambda: (zygotes(display.process.pid)
                      and not set(zygotes(display.process.pid)) & set(old_zygotes)),
             what="the new run's zygotes")
    wait_for(lambda: not zombies(display.process.pid),
             what=f"the old run's processes reaped: {zombies(display.process.pid)}")
    return back


def kill_every_zygote(pid, _renderer):
    for zygote in zygotes(pid):
        os.kill(zygote, signal.SIGKILL)


def kill_the_renderers_zygote(pid, renderer):
    """The one the renderer was forked from: as root the display's child, without root the
    zygote inside the sandbox's namespace."""
    os.kill(int(Path(f"/proc/{renderer}/stat").read_text().rsplit(")", 1)[1].split()[1]),
            signal.SIGKILL)


def stop_every_zygote_then_kill_the_renderer(pid, renderer):
    # The engine asks a zygote how its renderer ended and waits for the answer, its event loop
    # and the display's with it.
    for zygote in zygotes(pid):
        os.kill(zygote, signal.SIGSTOP)
    os.kill(renderer, signal.SIGKILL)


@parametrize_who
@pytest.mark.parametrize("fault", [kill_every_zygote, kill_the_renderers_zygote,
                                   stop_every_zygote_then_kill_the_renderer],
                         ids=["every zygote killed", "the renderer's zygote killed",
                              "zygotes stopped, then the renderer killed"])
def test_a_zygote_lost_is_told_once_and_the_display_comes_back_in_a_new_run(
        till, server, capsys, fault):
    server.up(till_server.RECEIPT)
    display = WatchedDisplay(till, till.config())
    token = wait_beacon(server, "tick")["doc"]
    renderer = display.renderer()
    old_zygotes = zygotes(display.process.pid)
    fault(display.process.pid, renderer)
    lost = time.monotonic()
    back = engine_afresh(display, server, {token}, old_zygotes)
    record(capsys, f"{fault.__name__} to the page back in a new run", back - lost)
    lines = display.lines()
    # Told as what it is, whatever the engine makes of the renderer that went with it.
    assert len(lines) == 1 and lines[0].startswith(LOST) and lines[0].endswith(RESTART), lines
    if fault is stop_every_zygote_then_kill_the_renderer:
        assert " stod stoppad i 10 s och avslutades av skärmen)" in lines[0], lines


@parametrize_who
def test_twenty_restarts_in_place_leave_no_zombie_and_no_descriptor_behind(till, server, capsys):
    server.up(till_server.RECEIPT)
    display = WatchedDisplay(till, till.config())
    wait_beacon(server, "tick")
    pid = display.process.pid
    settled = []
    for restart in range(20):
        earlier = set(server.documents())
        old_zygotes = zygotes(pid)
        kill_every_zygote(pid, None)
        engine_afresh(display, server, earlier, old_zygotes)
        # The count of a moment jitters (the engine's sockets and pipes come and go): the least
        # of a few readings, with the page running.
        readings = []
        for _ in range(3):
            readings.append(open_descriptors(pid))
            time.sleep(0.2)
        settled.append(min(readings))
    with capsys.disabled():
        print(f"\n  open descriptors after each of 20 restarts in place: {settled}")
    assert len(display.lines()) == 20
    # Runs differ by a group of five (66 or 71 seen, in any order); a descriptor that every run
    # kept would put the last five 15 above the first five.
    assert min(settled[-5:]) <= max(settled[:5]) + 5, settled


@parametrize_who
def test_a_restart_in_place_keeps_the_configuration_it_started_with(till, server, capsys):
    server.up(till_server.RECEIPT)
    config = till.config()
    display = WatchedDisplay(till, config)
    wait_beacon(server, "tick")
    pid = display.process.pid
    started_with = config.read_text()
    # Half written, then another till's: neither is the display's business until its next start.
    for meanwhile in ['{"port": 8090.0,', '{"port": 1, "path": "/elsewhere"}']:
        config.write_text(meanwhile)
        earlier = set(server.documents())
        old_zygotes = zygotes(pid)
        kill_every_zygote(pid, None)
        engine_afresh(display, server, earlier, old_zygotes)
    # Every page came from this server's customer page; no fatal report, no line but the two.
    assert {r.path for r in server.requests()} <= {"/customer", "/favicon.ico"}, server.describe()
    assert [line[:len(LOST)] for line in display.lines()] == [LOST, LOST]
    assert config.read_text() != started_with
