"""Pages of the display's benchmarks that the tests have no use for, served by the tests' till
server (tests/till_server.py) once this module has added them to its pages."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
import till_server  # noqa: E402

# The customer page holding 50 arrays of 1 MiB, each of its pages written so that all is resident.
HOLDS_50_MIB = "holds-50-mib"
# The customer page with something always moving, as a campaign's animation: a picture-sized
# gradient sliding across the screen and a counter that changes every frame.
ANIMATED = "animated"

till_server.PAGES[HOLDS_50_MIB] = (200, till_server.page(
    '<div id="receipt">Kvitto</div><script>window.held = [];'
    " for (var i = 0; i < 50; i++) { var a = new Uint8Array(1 << 20);"
    " for (var j = 0; j < a.length; j += 4096) a[j] = i + 1; window.held.push(a); }</script>"))

till_server.PAGES[ANIMATED] = (200, till_server.page(
    '<div id="receipt">Kvitto <span id="frame">0</span></div><div id="box"></div>'
    "<script>var frames = 0; (function next() { frames += 1;"
    " document.getElementById('frame').textContent = frames; requestAnimationFrame(next); })();</script>",
    "<style>#box { position: fixed; top: 30%; width: 400px; height: 300px;"
    " background: linear-gradient(45deg, #10324a, #f6b600); animation: slide 4s linear infinite alternate; }"
    " @keyframes slide { from { left: 0; } to { left: calc(100% - 400px); } }"
    " #receipt { font-size: 48px; }</style>"))
