"""Pages that try to take the customer screen, in the real browser engine: script dialogs, file
and colour choosers, new windows, a download, permission requests, printing and HTTP logins,
each from the till's page itself and from a campaign frame of another origin, untouched and after
a tap on the screen (which lets a page do more: open a chooser, ask "leave page?"). Nothing opens
over the display, nobody's answer is waited for, the server sees one request per load, and the
customer page comes back by itself once the server serves it."""

import json
import os
import re
import time

import pytest

import till_server
from display_testing import XSession
from pelto_testing import TOOLS, send_until, wait_for
from till_display import linux_only, wait_beacon

pytestmark = linux_only

# What the page's script gets back, at load and at every tap; a case not named here only has to
# open nothing and leave the display running.
ANSWERS = {
    "alert": {"alert=returned"},
    "confirm": {"confirm=false"},
    "prompt": {"prompt=null"},
    "print": {"print=returned"},
    # The page guard, in the top page and in a frame of another origin alike: a script's click on
    # a file or colour input, through its label, in a closed shadow tree or outside the document,
    # never happens; showPicker() is refused and the file system pickers end as if cancelled;
    # print() returns without printing (no "beforeprint"). A tap on a file input is let through
    # with its default action, the chooser, prevented.
    "pickers": {"file-click=stopped", "color-click=stopped", "label-click=stopped",
                "shadow-click=stopped", "detached-click=stopped", "detached-dispatch=stopped",
                "showPicker-file=NotAllowedError", "showPicker-color=NotAllowedError",
                "showOpenFilePicker=AbortError", "showSaveFilePicker=AbortError",
                "showDirectoryPicker=AbortError", "print=returned", "execCommand-print=false"},
}

# What only a tap adds.
TAPPED_ANSWERS = {"pickers": {"tap-file=prevented"}}

# Every permission is denied and none is left pending. Whether the engine asks for the camera
# or the screen at all depends on the devices it finds, so these need only be answered.
PERMISSIONS = {"notifications": "denied", "geolocation": "denied", "camera": None, "screen": None,
               "clipboard": None, "midi": None}

HOSTILE = ["alert", "confirm", "prompt", "beforeunload", "file chooser", "color chooser",
           "new window", "other program", "download", "permissions", "print", "pickers",
           till_server.LOGIN]


def visible_top_level_windows(session):
    """The mapped windows directly below the root: with no window manager, every window that a
    program puts on the screen, a dialog included."""
    tree = session.x("xwininfo", "-root", "-children")
    found = {}
    for window, name in re.findall(r"^\s+(0x[0-9a-f]+) (.*?):", tree, re.M):
        # One that goes away in between is no longer on the screen.
        if "Map State: IsViewable" in session.x("xwininfo", "-id", window, check=False):
            found[int(window, 16)] = name
    return found


def answers(server, where):
    return {b["detail"] for b in server.beacons("answer", where=where)}


def tap(till, window):
    till.xdotool("mousemove", "--window", str(window), "400", "300", "click", "1")


def tap_until_taken(till, server, window, where):
    """Taps the middle of the page until a document has taken the tap: one may meet a reload."""
    send_until(lambda: tap(till, window),
                    lambda: any(b["detail"] == "tap" for b in server.beacons("acted", where=where)),
                    what=f"a tap taken by the {where} document", interval=0.5)


def wait_for_the_customer_page(server):
    """Switches the server to the customer page and waits until a new document of it lives on:
    one without the marker would be reloaded within a second."""
    earlier = set(server.documents())
    server.hostile = None
    server.mode = till_server.RECEIPT
    wait_for(lambda: any(b["doc"] not in earlier and int(b["detail"]) >= 3
                         for b in server.beacons("tick")),
             what=f"the customer page living on ({server.describe()})")


@pytest.mark.parametrize("tapped", [False, True], ids=["untouched", "tapped"])
@pytest.mark.parametrize("where", ["top", "frame"])
@pytest.mark.parametrize("hostile", HOSTILE)
def test_a_hostile_page_opens_nothing_and_the_customer_page_comes_back(
        kit, xvfb, display, till, server, hostile, where, tapped):
    server.hostile = hostile
    server.hostile_in_frame = where == "frame"
    server.up(till_server.HOSTILE)
    # Where a download would be saved, were one saved.
    home = display.root / "home"
    home.mkdir()
    # What a desktop hands an address to that is no web page's; it tells when it is asked.
    programs = display.root / "programs"
    programs.mkdir()
    opened = display.root / "opened"
    (programs / "xdg-open").write_text(f'#!/bin/sh\necho "$@" >> "{opened}"\n')
    (programs / "xdg-open").chmod(0o755)
    process = till.start(till.config(), env={
        "HOME": str(home), "PATH": f"{programs}:{os.environ['PATH']}"})
    session = XSession(kit, xvfb)
    window = session.find_window()
    login = hostile == till_server.LOGIN
    if login:
        wait_for(lambda: len(server.documents()) >= 2, what=f"two loads ({server.describe()})")
    else:
        wait_beacon(server, "acted", where=where, detail="load")
    if tapped:
        if login:
            tap(till, window)
        else:
            tap_until_taken(till, server, window, where)

    # The watchdog goes on reloading the page without its marker: nothing stopped it.
    seen = len(server.documents())
    wait_for(lambda: len(server.documents()) >= seen + 2,
             what=f"two more reloads ({server.describe()})")
    assert list(visible_top_level_windows(session)) == [window], visible_top_level_windows(session)
    assert not opened.exists(), opened.read_text()
    assert process.poll() is None

    got = answers(server, where)
    if hostile in ANSWERS:
        if tapped and hostile in TAPPED_ANSWERS:
            # The tap's answer comes a moment after the tap itself.
            wait_for(lambda: TAPPED_ANSWERS[hostile] <= answers(server, where),
                     what=f"the tap's answer ({server.describe()})")
            got = answers(server, where)
        expected = ANSWERS[hostile] | (TAPPED_ANSWERS.get(hostile, set()) if tapped else set())
        assert got == expected, server.describe()
    if hostile == "permissions":
        def all_answered():
            told = dict(answer.split("=", 1) for answer in answers(server, where))
            return told if set(told) == set(PERMISSIONS) else None
        told = wait_for(all_answered, what=f"every permission answered ({server.describe()})")
        for name, expected in PERMISSIONS.items():
            assert told[name] != "granted" and told[name] == (expected or told[name]), told
    if hostile in ("file chooser", "color chooser"):
        assert not [answer for answer in got if answer.startswith(("file=", "color="))], got
    if hostile == "new window":
        assert server.requests(till_server.POPUP_PATH) == [], server.describe()
    if hostile == "download":
        saved = [path for folder in (home, display.local_app_data) for path in folder.rglob("kvitto*")]
        assert saved == []
    if login:
        path = till_server.HOSTILE_PATH if where == "frame" else "/customer"
        asked = server.requests(path)
        # One request for each load of the page (one more may be on its way), and never with
        # credentials: the engine left alone asks dozens of times with empty ones.
        assert len(asked) <= len(server.documents()) + 1, server.describe()
        assert [r for r in asked if "Authorization" in r.headers] == []

    wait_for_the_customer_page(server)
    assert list(visible_top_level_windows(session)) == [window]
    assert process.poll() is None


def test_a_proxy_that_asks_for_a_login_gets_one_request_per_load_and_no_credentials(
        kit, xvfb, till, server):
    # The server is the proxy in front of a till server of another name.
    server.hostile = till_server.PROXY_LOGIN
    server.up(till_server.HOSTILE)
    process = till.start(till.config(host="kassa.test"), env={
        "QTWEBENGINE_CHROMIUM_FLAGS": f"--proxy-server=http://127.0.0.1:{server.port}"})
    session = XSession(kit, xvfb)
    window = session.find_window()

    def proxied():
        return [r for r in server.requests("/customer") if r.headers.get("Host") == f"kassa.test:{server.port}"]
    wait_for(lambda: len(server.documents()) >= 3, what=f"three loads ({server.describe()})")
    # The proxy was asked, and its 407 answer was shown each time.
    assert proxied() and len(proxied()) <= len(server.documents()) + 1, server.describe()
    assert [r for r in proxied() if "Proxy-Authorization" in r.headers] == []
    assert list(visible_top_level_windows(session)) == [window]

    wait_for_the_customer_page(server)
    assert process.poll() is None


def test_nothing_a_customer_typed_is_offered_to_the_next(kit, xvfb, till, server):
    # Qt WebEngine 6.4 keeps no entries of form fields: after a customer's entry has been posted,
    # the next one who types into the field gets no list of earlier entries. A field's own list
    # (<datalist>) does open its popup, which shows that a popup would be seen here.
    server.up(till_server.FORM)
    process = till.start(till.config())
    session = XSession(kit, xvfb)
    window = session.find_window()
    wait_beacon(server, "load")

    def field(y):
        till.xdotool("mousemove", "--window", str(window), "400", str(y), "click", "1")

    def type_until_seen(y, entry):
        """Types into the field at height y until the page reports the entry ("name=…") from now
        on (the first customer's typing also reported "name=A"): right after a load the engine may
        not take input yet, as with a tap. The field's text is selected first, so that a second
        try replaces the first."""
        before = len(server.beacons("typed"))

        def send():
            field(y)
            till.xdotool("key", "ctrl+a")
            till.xdotool("type", "--delay", "50", entry.split("=", 1)[1])
        send_until(send,
                        lambda: any(b["detail"] == entry for b in server.beacons("typed")[before:]),
                        what=f"the entry {entry} typed ({server.describe()})")

    type_until_seen(120, "name=Anna Kund")
    loads = len(server.beacons("load"))
    till.xdotool("key", "Return")
    wait_for(lambda: server.requests("/customer", method="POST"), what="the entry posted")
    wait_for(lambda: len(server.beacons("load")) > loads, what="the page after the entry")

    field(450)
    till.xdotool("type", "--delay", "50", "kassa")
    wait_for(lambda: len(visible_top_level_windows(session)) > 1, what="the field's own list")
    till.xdotool("key", "Escape")
    wait_for(lambda: list(visible_top_level_windows(session)) == [window],
             what="the list closed")

    type_until_seen(120, "name=A")
    # The popup of the field's own list came within moments of the typing above.
    time.sleep(3)
    assert list(visible_top_level_windows(session)) == [window], visible_top_level_windows(session)
    assert process.poll() is None


# The engine's menu for the page, a link and a picture (where on the MENU page, in the window's
# 800x600), and an entry of each that a customer may use and that stays.
MENU_PLACES = {"page": ((400, 500), "Reload"), "link": ((400, 100), "Copy link address"),
               "picture": ((400, 300), "Copy image")}
# An entry that saves, downloads, opens another window or tab, or shows the page's source.
REFUSED_ENTRY = re.compile(r"save|download|new (window|tab)|source|inspect|print", re.I)


def test_the_context_menu_offers_nothing_that_saves_opens_a_window_or_shows_the_source(
        kit, xvfb, till, server, tmp_path):
    server.up(till_server.MENU)
    record = tmp_path / "menus.jsonl"
    record.touch()
    till.start(till.config(), env={"QT_PLUGIN_PATH": str(TOOLS / "qt-plugins"),
                                   "QT_STYLE_OVERRIDE": "pelto-menu-probe",
                                   "PELTO_MENU_RECORD": str(record)})
    session = XSession(kit, xvfb)
    window = session.find_window()
    wait_beacon(server, "load")
    menus = {}
    for place, ((x, y), _) in MENU_PLACES.items():
        shown = len(record.read_text().splitlines())
        send_until(
            lambda: till.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "3"),
            lambda: len(record.read_text().splitlines()) > shown, what=f"the menu of the {place}")
        menus[place] = json.loads(record.read_text().splitlines()[shown])["entries"]
        till.xdotool("key", "Escape")
        wait_for(lambda: list(visible_top_level_windows(session)) == [window],
                 what=f"the menu of the {place} closed")
    for place, (_, kept) in MENU_PLACES.items():
        assert kept in menus[place], menus
        assert not [entry for entry in menus[place] if REFUSED_ENTRY.search(entry)], menus
    assert len(server.page_requests()) == 1, "the menus opened and followed nothing"
