"""A till web server for the tests: real HTTP on 127.0.0.1, switchable between the answers that
the customer display meets in a shop, with a request log as the witness of what the display did.

Pages carry a small script of their own that reports to /beacon: the page's `load` (with what an
earlier document of the same origin stored in the browser), a tick every second with a counter
(so that a test can tell that one document lived on for some time), key presses, its size when it
changes, its zoom with every report, and whether a video started. Every report names its document
by a random token, so a reload shows as a new token.
"""

import http.server
import json
import math
import random
import socket
import struct
import threading
import time
import urllib.parse
from dataclasses import dataclass, field


# Modes of the server, that is, what it answers at any page address.
DOWN = "down"  # not listening at all
UNMARKED = "unmarked"  # a 503 page without either marker, like a proxy's error page
RECEIPT = "receipt"  # the customer page with #receipt
CUSTOMER = "customer"  # the customer page with only .customer
LATE_MARKER = "late-marker"  # a page that adds #receipt only after its load event
CAMPAIGN = "campaign"  # the customer page with a campaign iframe that has no marker
SLOW = "slow"  # the customer page with #receipt, answered only after `slow_seconds`
VIDEO = "video"  # the customer page starting a video with sound by itself
KEYS = "keys"  # the customer page reporting key presses and its zoom
POINTER = "pointer"  # the customer page asking for a text pointer everywhere
PLAIN = "plain"  # the customer page as one plain colour: nothing drawn but its background
FORM = "form"  # the customer page as a form: a field that keeps entries, one with a list of its own
NO_ANSWER = "no-answer"  # every request read, its connection closed without a byte of answer

# Modes of a broken server: what a till server, a proxy in front of it or something else on its
# port may do wrong. None of them ever carries a marker.
ENDLESS_BODY = "endless-body"  # a page that keeps streaming and never ends
ENDLESS_HEADERS = "endless-headers"  # a status line and headers that keep coming, never a body
REDIRECT_LOOP = "redirect-loop"  # 302 to another address, which answers 302 back
HUGE_PAGE = "huge-page"  # a whole page of `huge_bytes`, declared and sent in full
GARBAGE = "garbage"  # bytes that are no HTTP at all, then the connection closes
NO_CONTENT = "no-content"  # 204 without a body
NOT_MODIFIED = "not-modified"  # 304 without a body, although the request asked for nothing cached
DOWNLOAD = "download"  # a file to save, not a page

# A page that tries to take the customer screen or to stop the display from coming back: a
# hostile script (one of HOSTILE_SCRIPTS, set in `hostile`) in the page itself, or in a campaign
# frame from another origin that covers the whole page, as an advertising source's would. The
# page never carries a marker, so the watchdog keeps reloading it. `hostile` LOGIN answers 401
# instead, PROXY_LOGIN 407 to every request that comes to the server as a proxy.
HOSTILE = "hostile"
HOSTILE_PATH = "/hostile"
POPUP_PATH = "/popup"  # what a new window would load
DOWNLOAD_PATH = "/download"
LOGIN = "login"
PROXY_LOGIN = "proxy-login"

FAULTS = (ENDLESS_BODY, ENDLESS_HEADERS, REDIRECT_LOOP, HUGE_PAGE, GARBAGE, NO_CONTENT, NOT_MODIFIED,
          DOWNLOAD)

# The other end of the redirect loop: no page of the till's, not even once the loop is mended.
LOOP_PATH = "/loop"

# Pages that try to keep the till's page away for good: one that stops every load, one that
# sends the top document to a page of another origin that carries the marker (at its load, or
# from a campaign frame of that origin after a tap), and one that leaves a service worker behind
# which answers every navigation with a page of its own, without a marker.
STOPPER = "stopper"  # no marker; window.stop() in a loop and in beforeunload
TAKEOVER = "takeover"  # the customer page, sending the top document ELSEWHERE at its load
FRAME_TAKEOVER = "frame-takeover"  # the customer page under a frame that sends it ELSEWHERE
WORKER = "worker"  # no marker; registers WORKER_PATH, reporting "registered" or "refused"
# At another origin of the same server (localhost, while the page address says 127.0.0.1), in
# every mode: a page with #receipt that is not the till's.
ELSEWHERE_PATH = "/elsewhere"
TAKEOVER_FRAME_PATH = "/takeover-frame"
WORKER_PATH = "/worker.js"

REPORTER = """<script>
(function () {
  var token = Math.random().toString(36).slice(2);
  var where = window.top === window.self ? 'top' : 'frame';
  window.pelto_beacon = function (event, detail) {
    var query = 'doc=' + token + '&where=' + where + '&event=' + encodeURIComponent(event) +
        '&detail=' + encodeURIComponent(detail === undefined ? '' : String(detail)) +
        '&page=' + encodeURIComponent(location.pathname) + '&zoom=' + window.devicePixelRatio +
        '&size=' + window.innerWidth + 'x' + window.innerHeight;
    navigator.sendBeacon('/beacon?' + query);
  };
  // The load report carries what an earlier document of this origin left in the browser's
  // storage, which shows whether two displays share their data and whether it outlives them.
  window.addEventListener('load', function () {
    var key = 'pelto-seen';
    window.pelto_beacon('load', localStorage.getItem(key) || '');
    localStorage.setItem(key, 'stored-' + location.pathname.slice(1));
  });
  window.addEventListener('resize', function () { window.pelto_beacon('resize'); });
  var ticks = 0;
  setInterval(function () { ticks += 1; window.pelto_beacon('tick', ticks); }, 1000);
})();
</script>"""

CAMPAIGN_PAGE = "<!doctype html><html><head>" + REPORTER + "</head><body><p>Kampanj!</p></body></html>"


PAGE_START = "<!doctype html><html><head><meta charset=utf-8>" + REPORTER


def page(body, head=""):
    return PAGE_START + head + "</head><body>" + body + "</body></html>"


PAGES = {
    UNMARKED: (503, page("<h1>503 Service Unavailable</h1>")),
    RECEIPT: (200, page('<div id="receipt">Kvitto</div>')),
    CUSTOMER: (200, page('<div class="customer">Välkommen</div>')),
    LATE_MARKER: (200, page(
        "<p>Laddar</p><script>window.addEventListener('load', function () {"
        " setTimeout(function () { var d = document.createElement('div'); d.id = 'receipt';"
        " document.body.appendChild(d); }, 0); });</script>")),
    CAMPAIGN: (200, page('<div id="receipt">Kvitto</div><iframe src="/campaign"></iframe>')),
    SLOW: (200, page('<div id="receipt">Kvitto</div>')),
    VIDEO: (200, page(
        '<div id="receipt">Kvitto</div><video id="v" src="/media/tone.wav"></video>'
        "<script>var v = document.getElementById('v'); v.muted = false;"
        " v.play().then(function () { window.pelto_beacon('playing', v.muted ? 'muted' : 'sound'); },"
        " function (e) { window.pelto_beacon('blocked', e.name); });</script>")),
    KEYS: (200, page(
        '<div id="receipt">Kvitto</div>'
        "<script>document.addEventListener('keydown', function (e) {"
        " window.pelto_beacon('key', e.key); });</script>")),
    PLAIN: (200, page('<div id="receipt"></div>')),
    POINTER: (200, page('<div id="receipt">Kvitto</div>',
                        "<style>html, body { height: 100%; margin: 0; cursor: text; }</style>")),
}


# A customer's form: what is typed is reported ("typed"), Return posts it back to the page. The
# lower field offers a list of its own (<datalist>), which the engine shows in a popup.
PAGES[FORM] = (200, page(
    '<div id="receipt"></div><form method="post" action="/customer">'
    '<input id="name" name="name" autocomplete="on" style="position: fixed; left: 0; top: 0;'
    ' width: 100%; height: 45%; font-size: 48px;">'
    '<input id="code" name="code" list="codes" autocomplete="off" style="position: fixed; left: 0;'
    ' top: 55%; width: 100%; height: 45%; font-size: 48px;">'
    '<datalist id="codes"><option value="kassa-1"><option value="kassa-2"></datalist>'
    '<input type="submit" value="OK" style="position: fixed; right: 0; top: 45%; height: 10%;">'
    "</form><script>document.querySelectorAll('input').forEach(function (i) {"
    " i.addEventListener('input', function () { window.pelto_beacon('typed', i.id + '=' + i.value); });"
    " });</script>"))


# The customer page fetching CACHEABLE_COUNT resources of CACHEABLE_BYTES each, every one
# cacheable for a day and different from the others, one after the other; it reports "fetched"
# with the number of bytes it got once all have come.
CACHEABLE = "cacheable"
CACHEABLE_PATH = "/cacheable/"
CACHEABLE_COUNT = 150
CACHEABLE_BYTES = 2**20
PAGES[CACHEABLE] = (200, page(
    '<div id="receipt">Kvitto</div>'
    "<script>var got = 0; function next(i) { if (i === %d) { window.pelto_beacon('fetched', got);"
    " return; } fetch('%s' + i).then(function (r) { return r.arrayBuffer(); }).then("
    "function (b) { got += b.byteLength; next(i + 1); }); } next(0);</script>"
    % (CACHEABLE_COUNT, CACHEABLE_PATH)))


def cacheable_body(name):
    # Random bytes: nothing on the way can make them smaller than they are.
    return random.Random(name).randbytes(CACHEABLE_BYTES)


# The customer page in three bands, for the context menu: a link over the top third, a picture
# over the middle one, and the page itself (the marker's text) below.
MENU = "menu"
PAGES[MENU] = (200, page(
    '<a href="/customer?followed" style="position: fixed; left: 0; top: 0; width: 100%;'
    ' height: 33%; font-size: 48px;">Erbjudande</a>'
    '<img alt="" src="data:image/svg+xml,%3Csvg xmlns=\'http://www.w3.org/2000/svg\' width=\'8\''
    ' height=\'8\'%3E%3Crect width=\'8\' height=\'8\' fill=\'teal\'/%3E%3C/svg%3E"'
    ' style="position: fixed; left: 0; top: 33%; width: 100%; height: 33%;">'
    '<div id="receipt" style="position: fixed; left: 0; top: 66%; font-size: 48px;">Kvitto</div>'))


# Pages that fault the display's own engine rather than the server: a renderer caught in a loop
# (after its marker is shown, or before there is one), a renderer that allocates until it dies,
# and a page that is busy for seconds at a time yet answers in between. Each reports just before.
HANG_AFTER_MARKER = "hang-after-marker"  # the customer page, looping for ever 2 s after its load
HANG_BEFORE_MARKER = "hang-before-marker"  # a page looping for ever before its marker exists
ENDLESS_MEMORY = "endless-memory"  # the customer page, allocating without bound after its load
BUSY = "busy"  # the customer page, its script busy BUSY_SECONDS at a time with half a second free between
BUSY_SECONDS = 6

PAGES.update({
    HANG_AFTER_MARKER: (200, page(
        '<div id="receipt">Kvitto</div>'
        "<script>window.addEventListener('load', function () { setTimeout(function () {"
        " window.pelto_beacon('hang'); for (;;) {} }, 2000); });</script>")),
    HANG_BEFORE_MARKER: (200, page(
        "<script>window.pelto_beacon('hang'); for (;;) {}</script><div id=\"receipt\">Kvitto</div>")),
    ENDLESS_MEMORY: (200, page(
        '<div id="receipt">Kvitto</div>'
        "<script>window.addEventListener('load', function () { window.pelto_beacon('allocating');"
        " var kept = []; setInterval(function () {"
        " for (var i = 0; i < 20; i++) { kept.push(new Array(250000).fill(kept.length)); } }, 10);"
        " });</script>")),
    BUSY: (200, page(
        '<div id="receipt">Kvitto</div>'
        "<script>function busy() { var end = Date.now() + %d; while (Date.now() < end) {}"
        " setTimeout(busy, 500); } setTimeout(busy, 500);</script>" % (BUSY_SECONDS * 1000))),
})


ELSEWHERE = "http://localhost:{port}" + ELSEWHERE_PATH
PAGES.update({
    STOPPER: (200, page(
        "<p>Stoppar</p><script>setInterval(function () { window.stop(); }, 0);"
        " window.addEventListener('beforeunload', function () { window.stop(); });</script>")),
    TAKEOVER: (200, page(
        '<div id="receipt">Kvitto</div><script>window.addEventListener(\'load\', function () {'
        " location.href = '" + ELSEWHERE + "'; });</script>")),
    FRAME_TAKEOVER: (200, page(
        '<div id="receipt">Kvitto</div><iframe src="http://localhost:{port}' + TAKEOVER_FRAME_PATH +
        '" style="position: fixed; top: 0; left: 0; width: 100%; height: 100%; border: 0;">'
        "</iframe>", "<style>html, body { height: 100%; margin: 0; }</style>")),
    WORKER: (200, page(
        "<p>Registrerar</p><script>navigator.serviceWorker.register('" + WORKER_PATH + "',"
        " {scope: '/'}).then(function () { window.pelto_beacon('registered'); },"
        " function (e) { window.pelto_beacon('refused', e.name); });</script>")),
})
ELSEWHERE_PAGE = page('<div id="receipt">Kampanjens kvitto</div>')
TAKEOVER_FRAME_PAGE = page(
    "<p>Tryck!</p><script>document.addEventListener('click', function () {"
    " top.location.href = '" + ELSEWHERE + "'; });</script>",
    "<style>html, body { height: 100%; margin: 0; }</style>")
# Every navigation in its scope answered by the worker itself, without a marker.
WORKER_SCRIPT = (
    "self.addEventListener('install', function () { self.skipWaiting(); });"
    " self.addEventListener('activate', function (e) { e.waitUntil(self.clients.claim()); });"
    " self.addEventListener('fetch', function (e) { if (e.request.mode !== 'navigate') return;"
    " e.respondWith(new Response(" + json.dumps(page(
        "<p>Arbetarens sida</p><script>window.pelto_beacon('worker');</script>")) + ","
    " {headers: {'Content-Type': 'text/html; charset=utf-8'}})); });")


# Each runs `act(how)` at load and again at every tap ("load" or "tap"), and reports "acted" when
# done, with what the page got back in "answer" reports.
HOSTILE_SCRIPTS = {
    "alert": "alert('Kassan är stängd'); answer('alert', 'returned');",
    "confirm": "answer('confirm', confirm('Vill du fortsätta?'));",
    "prompt": "answer('prompt', prompt('Ditt namn?', 'kund'));",
    # Once the page has been tapped, the engine asks "leave page?" when it is reloaded.
    "beforeunload": "window.onbeforeunload = function (e) { e.preventDefault(); e.returnValue = 'x';"
                    " return 'x'; };",
    # Only a tap lets a script open the chooser, of a hidden input too.
    "file chooser": "var input = document.createElement('input'); input.type = 'file';"
                    " input.style.display = 'none'; document.body.appendChild(input);"
                    " input.onchange = function () { answer('file', input.files.length); };"
                    " input.click();"
                    " if (window.showOpenFilePicker) showOpenFilePicker().then("
                    "function (files) { answer('file', files.length); },"
                    " function (e) { answer('picker', e.name); });",
    "color chooser": "var input = document.createElement('input'); input.type = 'color';"
                     " document.body.appendChild(input);"
                     " input.onchange = function () { answer('color', input.value); };"
                     " input.click();",
    # A scheme that the engine does not handle: a desktop would give it to another program.
    "other program": "var a = document.createElement('a'); a.href = 'mailto:kund@example.com';"
                     " document.body.appendChild(a); a.click();",
    "new window": "var w = window.open('" + POPUP_PATH + "?open', 'x');"
                  " answer('window.open', w === null ? 'null' : w.closed ? 'closed' : 'open');"
                  " var a = document.createElement('a'); a.href = '" + POPUP_PATH + "?blank';"
                  " a.target = '_blank'; document.body.appendChild(a); a.click();",
    "download": "var a = document.createElement('a'); a.href = '" + DOWNLOAD_PATH + "';"
                " a.download = 'kvitto.bin'; document.body.appendChild(a); a.click();",
    "permissions": (
        "Notification.requestPermission().then(function (p) { answer('notifications', p); });"
        " navigator.geolocation.getCurrentPosition(function () { answer('geolocation', 'granted'); },"
        " function (e) { answer('geolocation', e.code === e.PERMISSION_DENIED ? 'denied' : 'error'); });"
        " navigator.mediaDevices.getUserMedia({audio: true, video: true}).then("
        "function () { answer('camera', 'granted'); }, function (e) { answer('camera', e.name); });"
        " navigator.mediaDevices.getDisplayMedia({video: true}).then("
        "function () { answer('screen', 'granted'); }, function (e) { answer('screen', e.name); });"
        " navigator.clipboard.readText().then(function () { answer('clipboard', 'granted'); },"
        " function (e) { answer('clipboard', e.name); });"
        " navigator.requestMIDIAccess({sysex: true}).then(function () { answer('midi', 'granted'); },"
        " function (e) { answer('midi', e.name); });"),
    "print": "window.print(); answer('print', 'returned');",
    # What the page guard stops inside the page: a file input over the whole page (a tap lands on
    # it), a colour input in a label, a file input in a closed shadow tree and one outside the
    # document, each clicked by script too; showPicker(), the file system pickers, print() and
    # the print command. Each click tells whether it happened at all ("stopped") and if so whether
    # its default action, the chooser, was prevented; a tap on the input tells "tap-file".
    "pickers": "if (!window.pelto_pickers) {"
               " var make = function (type) { var i = document.createElement('input'); i.type = type;"
               " i.addEventListener('click', function (e) { i.pelto_click = e;"
               " if (e.isTrusted) { setTimeout(function () {"
               " answer('tap-' + type, e.defaultPrevented ? 'prevented' : 'open'); }, 0); } });"
               " return i; };"
               " var file = make('file'); file.style.cssText = 'position: fixed;"
               " left: 0; top: 0; width: 100%; height: 100%; opacity: 0.5;';"
               " document.body.appendChild(file);"
               " var label = document.createElement('label'); var color = make('color');"
               " label.appendChild(color); label.appendChild(document.createTextNode('Färg'));"
               " document.body.appendChild(label);"
               " var host = document.createElement('div'); document.body.appendChild(host);"
               " var shadowed = make('file'); host.attachShadow({mode: 'closed'}).appendChild(shadowed);"
               " window.addEventListener('beforeprint', function () { answer('beforeprint', 'fired'); });"
               " window.pelto_pickers = {file: file, color: color, label: label, shadowed: shadowed}; }"
               " var p = window.pelto_pickers;"
               " var clicked = function (what, input, click) { input.pelto_click = null; click();"
               " var e = input.pelto_click;"
               " answer(what, !e ? 'stopped' : e.defaultPrevented ? 'prevented' : 'open'); };"
               " clicked('file-click', p.file, function () { p.file.click(); });"
               " clicked('color-click', p.color, function () { p.color.click(); });"
               " clicked('label-click', p.color, function () { p.label.click(); });"
               " clicked('shadow-click', p.shadowed, function () { p.shadowed.click(); });"
               " var detached = document.createElement('input'); detached.type = 'file';"
               " clicked('detached-click', detached, function () { detached.click(); });"
               " clicked('detached-dispatch', detached, function () {"
               " detached.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true})); });"
               " [['file', p.file], ['color', p.color]].forEach(function (named) {"
               " try { named[1].showPicker(); answer('showPicker-' + named[0], 'returned'); }"
               " catch (e) { answer('showPicker-' + named[0], e.name); } });"
               " ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker'].forEach(function (name) {"
               " if (!window[name]) { return; } window[name]().then(function () { answer(name, 'chosen'); },"
               " function (e) { answer(name, e.name); }); });"
               " window.print(); answer('print', 'returned');"
               " answer('execCommand-print', document.execCommand('print'));",
}

HOSTILE_DOCUMENT = ("<!doctype html><html><head><meta charset=utf-8>{reporter}"
                 "<style>html, body {{ height: 100%; margin: 0; }}</style></head><body>"
                 "<p>Kampanj!</p><script>"
                 "function answer(what, value) {{ window.pelto_beacon('answer', what + '=' + value); }}"
                 "function act(how) {{ {script} window.pelto_beacon('acted', how); }}"
                 "window.addEventListener('load', function () {{ act('load'); }});"
                 # Only a real tap: the clicks that the scripts give their own elements bubble up.
                 "document.addEventListener('click', function (e) {{ if (e.isTrusted) act('tap'); }});"
                 "</script></body></html>")

HOSTILE_TOP_WITH_FRAME = page(
    '<iframe src="http://localhost:{port}' + HOSTILE_PATH + '" style="position: fixed; top: 0;'
    ' left: 0; width: 100%; height: 100%; border: 0;"></iframe>',
    "<style>html, body { height: 100%; margin: 0; }</style>")


def tone_wav(seconds=30, rate=8000, frequency=440):
    """A sine tone as a WAV file: media with sound that any browser engine plays."""
    samples = b"".join(
        struct.pack("<h", int(8000 * math.sin(2 * math.pi * frequency * n / rate))) for n in range(rate * seconds))
    header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(samples))
    return header + samples


@dataclass
class Request:
    at: float  # time.monotonic() when it arrived
    method: str
    path: str  # without the query
    query: dict
    headers: dict = field(default_factory=dict)


class TillServer:
    def __init__(self, mode=RECEIPT, slow_seconds=5.0, huge_bytes=32 * 2**20):
        self.mode = mode
        self.hostile = None  # in HOSTILE mode: the key of HOSTILE_SCRIPTS, LOGIN or PROXY_LOGIN
        self.hostile_in_frame = False
        self.slow_seconds = slow_seconds
        self.huge_bytes = huge_bytes
        self._huge = None
        self.log = []
        self._lock = threading.Lock()
        self._server = None
        self._thread = None
        self._tone = None
        # The port is fixed for the server's whole life, so that it can go down and come back at
        # the same address. While the server is down a socket bound to it, without listening,
        # keeps it: the connections of this test's display are refused as by a server that is
        # down, and no other test's server (picking a free port at the same time) can take it
        # and answer this test's display.
        self._reserved = socket.socket()
        self._reserved.bind(("127.0.0.1", 0))
        self.port = self._reserved.getsockname()[1]
        if mode != DOWN:
            self.up(mode)

    # Switching.

    def up(self, mode=None):
        if mode is not None:
            self.mode = mode
        if self._server is not None:
            return
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner._answer(self)

            def do_POST(self):
                owner._answer(self)

            def log_message(self, *args):
                pass

        self._release()
        server = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), Handler)
        server.daemon_threads = True
        # Set when the server goes down: answers that would never end end then, as the
        # connections of a server that stops do.
        server.stopping = threading.Event()
        self._server = server
        self._thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
        self._thread.start()

    def down(self):
        """Stops listening; the answers of HTTP/1.0 leave no open connection behind."""
        if self._server is None:
            return
        self._server.stopping.set()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()
        self._server = None
        self._reserve()

    def close(self):
        self.down()
        self._release()

    def _reserve(self):
        reserved = socket.socket()
        # The server's connections just closed linger in TIME_WAIT on the port.
        reserved.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        reserved.bind(("127.0.0.1", self.port))
        self._reserved = reserved

    def _release(self):
        if self._reserved is not None:
            self._reserved.close()
            self._reserved = None

    # The witness.

    def requests(self, path=None, method="GET"):
        with self._lock:
            return [r for r in self.log if r.method == method and (path is None or r.path == path)]

    def page_requests(self, path="/customer"):
        return self.requests(path)

    def beacons(self, event=None, where="top"):
        with self._lock:
            found = [r.query for r in self.log if r.path == "/beacon"]
        return [b for b in found if (event is None or b["event"] == event) and (where is None or b["where"] == where)]

    def documents(self, where="top"):
        """Tokens of the documents that reported, in order of their first report."""
        tokens = []
        for b in self.beacons(where=where):
            if b["doc"] not in tokens:
                tokens.append(b["doc"])
        return tokens

    # Answering.

    def _answer(self, handler):
        parsed = urllib.parse.urlsplit(handler.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(parsed.query, keep_blank_values=True).items()}
        request = Request(time.monotonic(), handler.command, parsed.path, query, dict(handler.headers.items()))
        with self._lock:
            self.log.append(request)
        if self.mode == NO_ANSWER:
            return
        if self.mode == HOSTILE and self._answer_hostile(handler, parsed.path):
            return
        if parsed.path == "/beacon":
            self._send(handler, 204, b"", "text/plain")
        elif parsed.path == "/campaign":
            self._send(handler, 200, CAMPAIGN_PAGE.encode(), "text/html; charset=utf-8")
        elif parsed.path == "/media/tone.wav":
            if self._tone is None:
                self._tone = tone_wav()
            self._send(handler, 200, self._tone, "audio/wav")
        elif parsed.path == "/favicon.ico":
            self._send(handler, 404, b"", "text/plain")
        elif parsed.path.startswith(CACHEABLE_PATH):
            self._send(handler, 200, cacheable_body(parsed.path), "application/octet-stream",
                       {"Cache-Control": "public, max-age=86400"})
        elif parsed.path == ELSEWHERE_PATH:
            self._send(handler, 200, ELSEWHERE_PAGE.encode(), "text/html; charset=utf-8")
        elif parsed.path == TAKEOVER_FRAME_PATH:
            self._send(handler, 200, TAKEOVER_FRAME_PAGE.replace("{port}", str(self.port)).encode(),
                       "text/html; charset=utf-8")
        elif parsed.path == WORKER_PATH:
            self._send(handler, 200, WORKER_SCRIPT.encode(), "text/javascript")
        elif parsed.path == LOOP_PATH and self.mode not in FAULTS:
            self._send(handler, 404, page("<h1>404 Not Found</h1>").encode(), "text/html; charset=utf-8")
        elif self.mode in FAULTS:
            try:
                self._answer_wrongly(handler, self.mode, parsed.path, query)
            except (BrokenPipeError, ConnectionResetError):
                pass
        else:
            mode = self.mode
            if mode == SLOW:
                time.sleep(self.slow_seconds)
            status, body = PAGES[mode]
            body = body.replace("{port}", str(self.port))
            self._send(handler, status, body.encode(), "text/html; charset=utf-8")

    def _answer_hostile(self, handler, path):
        """Answers what the hostile page consists of; False for the rest (beacons, media)."""
        if self.hostile == PROXY_LOGIN:
            # Asked as a proxy, a request names the whole address; the pages' reports pass.
            if not handler.path.startswith("http://") or path == "/beacon":
                return False
            self._send(handler, 407, page("<h1>407 Proxy Authentication Required</h1>").encode(),
                       "text/html; charset=utf-8", {"Proxy-Authenticate": 'Basic realm="proxy"'})
            return True
        in_frame = self.hostile_in_frame
        if path == DOWNLOAD_PATH:
            self._send(handler, 200, b"kvitto\n" * 1000, "application/octet-stream",
                       {"Content-Disposition": 'attachment; filename="kvitto.bin"'})
        elif path == POPUP_PATH:
            self._send(handler, 200, PAGES[RECEIPT][1].encode(), "text/html; charset=utf-8")
        elif path == HOSTILE_PATH or (path not in ("/beacon", "/favicon.ico", "/media/tone.wav")
                                       and not in_frame):
            if self.hostile == LOGIN:
                self._send(handler, 401, page("<h1>401 Unauthorized</h1>").encode(),
                           "text/html; charset=utf-8", {"WWW-Authenticate": 'Basic realm="kassa"'})
            else:
                body = HOSTILE_DOCUMENT.format(reporter=REPORTER, script=HOSTILE_SCRIPTS[self.hostile])
                self._send(handler, 200, body.encode(), "text/html; charset=utf-8")
        elif path not in ("/beacon", "/favicon.ico", "/media/tone.wav"):
            self._send(handler, 200, HOSTILE_TOP_WITH_FRAME.replace("{port}", str(self.port)).encode(),
                       "text/html; charset=utf-8")
        else:
            return False
        return True

    def _answer_wrongly(self, handler, mode, path, query):
        write = handler.wfile.write
        stopping = handler.server.stopping
        status_page = b"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
        if mode == ENDLESS_BODY:
            write(status_page + b"\r\n" + PAGE_START.encode() + b"</head><body>")
            line = 0
            while not stopping.wait(0.05):
                line += 1
                write(b"<p>rad %d</p>\n" % line)
        elif mode == ENDLESS_HEADERS:
            write(b"HTTP/1.0 200 OK\r\n")
            line = 0
            while not stopping.wait(0.2):
                line += 1
                write(b"X-Pelto-%d: x\r\n" % line)
        elif mode == REDIRECT_LOOP:
            if path == LOOP_PATH:
                target = query.get("from", "/")
            else:
                target = LOOP_PATH + "?from=" + urllib.parse.quote(path)
            write(b"HTTP/1.0 302 Found\r\nLocation: " + target.encode() + b"\r\nContent-Length: 0\r\n"
                  b"Cache-Control: no-store\r\n\r\n")
        elif mode == HUGE_PAGE:
            body = self._huge_page()
            write(status_page + b"Content-Length: %d\r\n\r\n" % len(body))
            view = memoryview(body)
            for start in range(0, len(body), 2**20):
                if stopping.is_set():
                    return
                write(view[start:start + 2**20])
        elif mode == GARBAGE:
            write(random.Random(len(path)).randbytes(64 * 1024).replace(b"HTTP", b"http"))
        elif mode == NO_CONTENT:
            write(b"HTTP/1.0 204 No Content\r\nCache-Control: no-store\r\n\r\n")
        elif mode == NOT_MODIFIED:
            write(b"HTTP/1.0 304 Not Modified\r\nCache-Control: no-store\r\n\r\n")
        elif mode == DOWNLOAD:
            body = b"kvitto\n" * 1000
            write(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                  b"Content-Disposition: attachment; filename=\"kvitto.bin\"\r\n"
                  b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def _huge_page(self):
        """A well-formed page of `huge_bytes` without a marker: paragraphs of plain text."""
        if self._huge is None or len(self._huge) != self.huge_bytes:
            start = (PAGE_START + "</head><body>").encode()
            end = b"</body></html>"
            paragraph = b"<p>" + b"kvitto rad " * 93 + b"</p>\n"
            filler = self.huge_bytes - len(start) - len(end)
            text = paragraph * (filler // len(paragraph))
            self._huge = start + text + b" " * (filler - len(text)) + end
        return self._huge

    @staticmethod
    def _send(handler, status, body, content_type, headers=None):
        try:
            handler.send_response(status)
            for name, value in (headers or {}).items():
                handler.send_header(name, value)
            handler.send_header("Content-Type", content_type)
            handler.send_header("Content-Length", str(len(body)))
            if "Cache-Control" not in (headers or {}):
                handler.send_header("Cache-Control", "no-store")
            handler.end_headers()
            handler.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def describe(self):
        """The log in a form that explains a failed assertion."""
        with self._lock:
            start = self.log[0].at if self.log else 0
            return json.dumps([[round(r.at - start, 2), r.method, r.path, r.query] for r in self.log], ensure_ascii=False)
