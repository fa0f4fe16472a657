"""The customer page always comes back, shown in the real engine (Qt WebEngine under Xvfb) against
the tests' till server: after every fault of the engine with the server down at the fault and up
a few seconds later, and against pages that try to keep it away for good (one that stops every
reload, one that sends the top document to a page of another origin that carries the marker, one
that leaves a service worker behind). Each case ends in the customer page ticking in a new
document; the time from the fix to the page back is printed. A server that needs 20 s or 40 s for
its answer is waited for, never taken for a hang and never given up for a new request."""

import os
import time

import pytest

import till_server
from pelto_testing import send_until, wait_for
from till_display import (WatchedDisplay, kill_renderers, linux_only, record, wait_beacon,
                          wait_page_back, wait_ticks)
from unprivileged import WITHOUT_ROOT, parametrize_who

pytestmark = linux_only

ENDED = "sidans renderingsprocess avslutades"
HUNG = "sidan har inte svarat på 10 s - renderingsprocessen avslutas och sidan laddas om"
NOT_SHOWN = "kassans sida visas inte och ingen laddar om den"
SMALL_SCRIPT_HEAP = {"QTWEBENGINE_CHROMIUM_FLAGS": "--js-flags=--max-old-space-size=256"}
# Seconds from a fault with the server down until the server is up again.
DOWN_SECONDS = 4


def lines_told(display, count):
    return wait_for(lambda: len(display.lines()) >= count and display.lines(),
                    what=f"{count} lines ({display.errors.read_text()})")


@parametrize_who
def test_after_a_renderer_has_been_replaced_the_watchdog_still_reloads_every_retry_seconds(
        till, server, capsys):
    server.up(till_server.RECEIPT)
    display = WatchedDisplay(till, till.config())
    wait_ticks(server, 1)
    # The renderer ends and the page comes back as the server's 503 page, without marker.
    server.mode = till_server.UNMARKED
    kill_renderers(display)
    ended = time.monotonic()
    wait_for(lambda: len([r for r in server.page_requests() if r.at > ended]) >= 6,
             what=f"six requests after the end ({server.describe()})")
    asked = [r.at for r in server.page_requests() if r.at > ended]
    gaps = [b - a for a, b in zip(asked[1:], asked[2:])]
    # The page's own watchdog, every second: the display's own reloads would come 2, 4, 8 s apart.
    assert sorted(gaps)[len(gaps) // 2] < 1.9, gaps
    assert not [line for line in display.lines() if line.startswith(NOT_SHOWN)], display.lines()
    earlier = set(server.documents())
    server.mode = till_server.RECEIPT
    fixed = time.monotonic()
    record(capsys, f"503 fixed after a renderer's end to the page back ({display.renderer()})",
           wait_page_back(server, earlier) - fixed)


def fault_renderer_killed(till, server, display):
    kill_renderers(display)
    return [ENDED + " (killed, exit code 9)"]


def fault_two_renderers_killed(till, server, display):
    kill_renderers(display)
    lines_told(display, 1)
    time.sleep(2)  # the error page has its own renderer now
    kill_renderers(display)
    return [ENDED + " (killed, exit code 9)"] * 2


def fault_hung_page_ended(till, server, display):
    # The page is already hung (HANG_AFTER_MARKER); the probe ends it while the server is down.
    lines_told(display, 1)
    return [HUNG]


FAULTS = {
    "renderer killed": (till_server.RECEIPT, {}, fault_renderer_killed),
    "two renderers killed in a row": (till_server.RECEIPT, {}, fault_two_renderers_killed),
    "out of memory": (till_server.ENDLESS_MEMORY, SMALL_SCRIPT_HEAP, None),
    "hung page ended by the probe": (till_server.HANG_AFTER_MARKER, {}, fault_hung_page_ended),
}


@parametrize_who
@pytest.mark.parametrize("fault", list(FAULTS))
def test_after_each_engine_fault_with_the_server_down_the_page_comes_back_once_it_is_up(
        till, server, capsys, fault):
    mode, env, act = FAULTS[fault]
    server.up(mode)
    display = WatchedDisplay(till, till.config(), env=env)
    wait_beacon(server, {till_server.ENDLESS_MEMORY: "allocating",
                         till_server.HANG_AFTER_MARKER: "hang"}.get(mode, "tick"))
    server.down()
    if act is None:
        # The page ends its own renderer, moments after it began to allocate.
        expected = [lines_told(display, 1)[0]]
        assert expected[0].startswith(ENDED + " (crashed"), expected
    else:
        expected = act(till, server, display)
    lines_told(display, len(expected))
    time.sleep(DOWN_SECONDS)
    earlier = set(server.documents())
    server.up(till_server.RECEIPT)
    up = time.monotonic()
    back = wait_page_back(server, earlier)
    record(capsys, f"{fault}, server up to the page back", back - up)
    lines = display.lines()
    assert [line.split(" - ")[0] for line in lines[:len(expected)]] == [
        line.split(" - ")[0] for line in expected], lines


@parametrize_who
def test_a_page_that_stops_every_reload_is_replaced_by_the_display_itself(till, server, capsys):
    server.up(till_server.STOPPER)
    display = WatchedDisplay(till, till.config())
    wait_beacon(server, "load")
    time.sleep(3)
    earlier = set(server.documents())
    server.mode = till_server.RECEIPT
    fixed = time.monotonic()
    back = wait_page_back(server, earlier)
    record(capsys, "a page stopping every reload, server fixed to the page back", back - fixed)
    lines = display.lines()
    assert lines and all(line == NOT_SHOWN + " (kassans markering saknas) - sidadressen laddas på nytt"
                         for line in lines), lines


def elsewhere_loads(server):
    return [b for b in server.beacons("load") if b["page"] == till_server.ELSEWHERE_PATH]


# The till's own case only, here and below: what is tried does not depend on the engine's layout.
@pytest.mark.parametrize("who", [WITHOUT_ROOT])
@pytest.mark.parametrize("how", ["by itself", "from a campaign frame after a tap"])
def test_a_page_of_another_origin_with_the_marker_is_sent_back_to_the_page_address(
        till, server, capsys, how):
    server.up(till_server.TAKEOVER if how == "by itself" else till_server.FRAME_TAKEOVER)
    display = WatchedDisplay(till, till.config())
    if how != "by itself":
        wait_beacon(server, "load", where="frame")
        # The tap a customer gives the campaign covering the screen.
        send_until(lambda: till.xdotool("mousemove", "400", "300", "click", "1"),
                        lambda: elsewhere_loads(server), what="the campaign's page on top")
    taken = wait_for(lambda: next(iter(elsewhere_loads(server)), None),
                     what=f"the other origin's page on top ({server.describe()})")
    if how == "by itself":
        server.mode = till_server.RECEIPT  # so that the till's page stays once it is back
    back = wait_page_back(server, {taken["doc"]})
    arrived = next(r.at for r in server.requests("/beacon", method="POST")
                   if r.query["doc"] == taken["doc"] and r.query["event"] == "load")
    record(capsys, f"another origin's page on top ({how}) to the page back", back - arrived)
    # Sent back by the watchdog in the page, or, where its reload was late, by the display.
    assert all(line.startswith(NOT_SHOWN + " (sidan är på en annan adress: http://localhost:")
               for line in display.lines()), display.lines()


def stored_on_disk(folder, text):
    needle = text.encode()
    for root, _, files in os.walk(folder / "Local Storage"):
        for name in files:
            try:
                if needle in open(os.path.join(root, name), "rb").read():
                    return True
            except OSError:
                pass
    return False


@pytest.mark.parametrize("who", [WITHOUT_ROOT])
def test_a_service_worker_is_never_let_in_and_one_of_an_earlier_run_is_gone_at_start(
        till, server, capsys):
    server.up(till_server.WORKER)
    config = till.config()
    display = WatchedDisplay(till, config)
    refused = wait_beacon(server, "refused")
    assert not server.beacons("registered"), server.describe()
    server.mode = till_server.RECEIPT
    fixed = time.monotonic()
    back = wait_page_back(server, {refused["doc"]})
    record(capsys, "a page registering a worker, server fixed to the page back", back - fixed)
    assert not server.beacons("worker"), server.describe()
    assert not server.requests(till_server.WORKER_PATH), server.describe()
    # What an earlier run (an older kit, say) left in the profile is gone before the next start;
    # what the page stored stays.
    folder = till.webview_folder("display")
    wait_for(lambda: stored_on_disk(folder, "stored-customer"), what="the page's storage on disk")
    till.stop(display.process)
    left = folder / "Service Worker" / "ScriptCache"
    left.mkdir(parents=True, exist_ok=True)
    (left / "index").write_bytes(b"an earlier run's worker")
    loads = len(server.beacons("load"))
    WatchedDisplay(till, config)
    wait_for(lambda: len(server.beacons("load")) > loads, what="the page of the new start")
    assert not (left / "index").exists()
    assert server.beacons("load")[-1]["detail"] == "stored-customer", server.describe()


@parametrize_who
@pytest.mark.parametrize("seconds", [20, 40])
def test_a_server_that_needs_long_for_its_answer_is_waited_for_and_shown(
        till, server, capsys, seconds):
    server.slow_seconds = seconds
    server.up(till_server.SLOW)
    display = WatchedDisplay(till, till.config())
    started = time.monotonic()
    token = wait_beacon(server, "load")["doc"]
    record(capsys, f"a server needing {seconds} s, start to the page", time.monotonic() - started)
    assert wait_ticks(server, 3) == token
    # One request, the one answered; nothing taken for a hang.
    assert len(server.page_requests()) == 1, server.describe()
    assert display.lines() == []
