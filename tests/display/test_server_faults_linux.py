"""The customer display against a till web server that misbehaves, in its real browser engine: an
answer that never ends, headers that never end, a redirect loop, a huge page, bytes that are no
HTTP, and answers after which the engine keeps the document it has (204, 304, a download). The
display keeps its window through all of it and shows the customer page once the server serves it
again, and then stops reloading; both from its start and after it has shown a page."""

import time

import pytest

import till_server
from display_testing import XSession
from pelto_testing import wait_for
from till_display import linux_only, wait_beacon

pytestmark = linux_only

# Seconds that the display spends with the faulty server, some reload delays of one second each.
FAULT_SECONDS = 4

FAULTS = [
    till_server.ENDLESS_BODY,  # a document that never finishes loading: no load event
    till_server.ENDLESS_HEADERS,  # a navigation that never commits: the old document stays
    till_server.REDIRECT_LOOP,  # the engine's error page ends at the loop's other address
    till_server.HUGE_PAGE,  # 32 MiB to load and parse, again at every reload
    till_server.GARBAGE,  # no HTTP at all: the engine's error page
    till_server.NO_CONTENT,  # 204: the engine keeps the document it has
    till_server.NOT_MODIFIED,  # 304 with nothing cached: the same
    till_server.DOWNLOAD,  # a file, not a page: the same
]


@pytest.mark.parametrize("fault", FAULTS)
@pytest.mark.parametrize("before", ["at start", "after a page without marker"])
def test_the_display_keeps_its_window_and_recovers_once_the_server_serves_the_page(
        kit, xvfb, till, server, fault, before):
    if before == "at start":
        server.up(fault)
        process = till.start(till.config())
    else:
        server.up(till_server.UNMARKED)
        process = till.start(till.config())
        # The page without marker has been shown and reloaded once: the display is in its cycle.
        wait_for(lambda: len(server.documents()) >= 2, what=f"a reload ({server.describe()})")
        server.up(fault)
    session = XSession(kit, xvfb)
    window = session.find_window()
    met = len(server.page_requests())
    wait_for(lambda: len(server.page_requests()) > met, what=f"the fault met ({server.describe()})")
    time.sleep(FAULT_SECONDS)
    assert process.poll() is None
    assert session.find_window() == window

    earlier = set(server.documents())
    server.mode = till_server.RECEIPT
    # A redirect chain under way when the server was mended may still end at the loop's other
    # address first, which is no page of the till's.
    shown = wait_for(lambda: next((b for b in server.beacons("load")
                                   if b["doc"] not in earlier and b["page"] == "/customer"), None),
                     what="the customer page in a new document")
    asked = len(server.page_requests())
    # Shown for good: the page lives on in one document and is asked for no more.
    wait_beacon(server, "tick", doc=shown["doc"], detail="3")
    assert len(server.page_requests()) == asked, server.describe()
    assert process.poll() is None
    assert session.find_window() == window
