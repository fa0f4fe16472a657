"""The customer display recovers by itself, shown in its real browser engine against a till web
server that is late, answers wrongly, is slow or goes away: the page watchdog reloads what is not
the till's page every retrySeconds and leaves the till's page alone."""

import statistics
import time

import pytest

import till_server
from pelto_testing import wait_for
from till_display import linux_only, ticks_reached, wait_beacon, wait_ticks

pytestmark = linux_only


def request_times(server, path="/customer"):
    return [request.at for request in server.page_requests(path)]


def check_reload_intervals(times, seconds):
    intervals = [b - a for a, b in zip(times, times[1:])]
    # A timer never fires early, so the lower bound is firm; the upper one only catches a display
    # that stopped reloading, and is loose enough for a busy machine.
    assert all(gap >= seconds * 0.9 for gap in intervals), intervals
    assert statistics.median(intervals) < seconds + 5, intervals


def test_started_while_the_server_is_down_the_page_comes_with_the_first_reload_after(till, server):
    till.start(till.config(retrySeconds=2))
    # The display is on its error page now, reloading it every two seconds into a closed port.
    time.sleep(6)
    assert server.log == []
    came_up = time.monotonic()
    server.up(till_server.RECEIPT)
    wait_beacon(server, "load")
    first = server.page_requests()[0].at
    assert first - came_up < 2 + 5, "the error page kept being reloaded about every 2 s"
    # Shown from that first reload on, with no reload after it.
    wait_ticks(server, 5)
    assert len(server.page_requests()) == 1, server.describe()
    assert len(server.documents()) == 1


@pytest.mark.parametrize("retry_seconds, expected", [(0, 1), (2, 2)])
def test_a_page_without_markers_is_requested_again_every_retry_seconds(till, server, retry_seconds,
                                                                       expected):
    server.up(till_server.UNMARKED)
    till.start(till.config(retrySeconds=retry_seconds))
    wait_for(lambda: len(server.page_requests()) >= 5, what=f"five requests ({server.describe()})")
    check_reload_intervals(request_times(server), expected)


# Without a bound, 2147484 s reach the page as a negative delay and 4294968 s as 704 ms: the page
# would be reloaded without pause. Each is held at the longest delay a browser timer keeps.
@pytest.mark.parametrize("retry_seconds", [2147484, 4294968, 2**64 - 1])
def test_a_delay_beyond_a_browser_timer_does_not_turn_into_a_reload_storm(till, server, retry_seconds):
    server.up(till_server.UNMARKED)
    till.start(till.config(retrySeconds=retry_seconds))
    wait_for(lambda: len(server.page_requests()) > 1 or ticks_reached(server, 4),
             what=f"a page that lives 4 s or a reload ({server.describe()})")
    assert len(server.page_requests()) == 1, server.describe()



@pytest.mark.parametrize("mode", [till_server.RECEIPT, till_server.CUSTOMER])
def test_the_customer_page_is_requested_once_even_when_the_server_goes_away_and_comes_back(
        till, server, mode):
    server.up(mode)
    till.start(till.config())
    token = wait_beacon(server, "load")["doc"]
    server.down()
    time.sleep(4)  # four reload delays without a server
    server.up()
    # The page's own clock goes on in the same document, and it reports again once it can.
    assert wait_ticks(server, 8) == token
    assert len(server.page_requests()) == 1, server.describe()
    assert server.documents() == [token]


def test_a_campaign_iframe_without_markers_reloads_neither_itself_nor_the_page(till, server):
    server.up(till_server.CAMPAIGN)
    till.start(till.config())
    wait_ticks(server, 5, where="frame")
    assert len(server.page_requests("/campaign")) == 1, server.describe()
    assert len(server.page_requests()) == 1, server.describe()
    assert len(server.documents(where="frame")) == 1
    assert len(server.documents()) == 1


def test_a_marker_added_only_after_load_is_reloaded_again_and_again(till, server):
    server.up(till_server.LATE_MARKER)
    till.start(till.config())
    wait_for(lambda: len(server.page_requests()) >= 4, what=f"four requests ({server.describe()})")
    check_reload_intervals(request_times(server), 1)
    assert len(server.documents()) >= 3


def test_a_slow_answer_is_waited_for_and_never_cancelled_by_a_reload_then_left_alone(
        till, server):
    server.slow_seconds = 4  # four reload delays before the answer arrives
    server.up(till_server.SLOW)
    till.start(till.config())
    token = wait_beacon(server, "load")["doc"]
    # The one request is the one answered: no reload gave it up for a new one.
    assert len(server.page_requests()) == 1, server.describe()
    assert wait_ticks(server, 4) == token
    assert len(server.page_requests()) == 1, server.describe()
