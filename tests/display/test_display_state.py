"""The state that a running display keeps for pelto-status: display.state beside display.lock in
the web view data folder, one JSON line written whole. Written when the display has its lock
(not shown yet, as it starts), and again whenever the recovery finds the customer page shown or
not; read back by pelto-status. On Linux in the real engine (Qt WebEngine under Xvfb), on Windows under Wine with the recording stand-in
for WebView2Loader.dll."""

import json
import os
import signal
import time

import pytest

import till_server
from display_testing import end_by_force
from engine_processes import renderers
from pelto_testing import wait_for

STARTING = "startar - kundsidan har ännu inte visats"


def state_of(folder):
    """The state's fields, or None while there is no state: the file is whole or missing."""
    path = folder / "display.state"
    return json.loads(path.read_text()) if path.exists() else None


def test_a_starting_display_tells_its_process_and_that_its_page_is_not_shown_yet(display,
                                                                               x_wine_prefix):
    config = display.root / "kassa.json"
    config.write_text(json.dumps({"port": 1, "fullscreen": False, "width": 640, "height": 480}))
    pidfile = display.root / "pid"
    env = {}
    if display.kit.windows:
        env = {"PELTO_WEBVIEW2_RECORD": display.path(display.root / "webview2.jsonl")}
    began = int(time.time())
    process, lines = display.start_to_window("--config", display.path(config), env=env,
                                             pidfile=pidfile if display.kit.windows else None)
    try:
        folder = display.local_app_data / "PELTO" / "webview" / "kassa"
        state = wait_for(lambda: state_of(folder), what="the display's state")
        pid = int(pidfile.read_text()) if display.kit.windows else process.pid
        assert process.poll() is None, lines
    finally:
        end_by_force(process)
    assert state == {"pid": pid, "started": state["started"], "page_shown": False,
                     "since": state["started"], "fault": STARTING}
    assert began <= state["started"] <= int(time.time())
    assert not [name for name in os.listdir(folder) if name.endswith(".tmp")], "none left beside"


def test_pelto_status_follows_the_page_through_a_server_outage_and_a_renderers_end(till, server):
    # The whole way: the display's recovery tells its state, pelto-status reads it beside the lock.
    if till.display.kit.windows:
        pytest.skip("the Linux engine's renderers")
    server.up(till_server.RECEIPT)
    config = till.config("kassa")
    process = till.start(config)
    environment = {"LOCALAPPDATA": till.display.path(till.display.local_app_data)}

    def answer():
        result = till.display.kit.run("pelto-status", ["display", "--config", str(config)],
                                      environment)
        return result.returncode, result.stdout.decode()

    def answered(code):
        return wait_for(lambda: (given := answer())[0] == code and given,
                        what=f"pelto-status answering {code}")[1]

    assert answered(0).startswith("PELTO-DISPLAY OK - kassa: kundsidan visas")
    # The customer page shown stays shown until something replaces it: here its renderer's end
    # while the server answers a 503 page without the marker.
    server.up(till_server.UNMARKED)
    renderer = wait_for(lambda: next(iter(renderers(process.pid)), None), what="the renderer")
    os.kill(renderer, signal.SIGKILL)
    assert answered(1).startswith("PELTO-DISPLAY WARNING - kassa: ")
    assert "sidans renderingsprocess avslutades (killed, exit code 9)" in till.display.log_text()
    server.up(till_server.RECEIPT)
    answered(0)
    till.stop(process)
    assert answered(2).startswith("PELTO-DISPLAY CRITICAL")
