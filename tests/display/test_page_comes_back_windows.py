"""The customer page always comes back on Windows, shown under Wine against the recording stand-in
for WebView2Loader.dll (test-tools/webview2-recorder), whose commands end the engine's processes
and change what the page does: two faults in a row with a slow server, a document that is not the
till's page and that nobody reloads, a service worker registered during the run, a runtime that
refuses to load past workers, and a page that cancels every reload of its own. Each case ends in
the till's page answering again."""

import re
import time

import pytest

from pelto_testing import PLATFORM, wait_for
from webview2_engine import (HANG_LINE, SLACK_MS, arrivals_among, assert_all_given_up,
                             creations)
from webview2_recording import close_and_wait, name, running

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="WebView2 is the Windows web view")


TWO_FAULTS = [
    # (the faults, one after the other, with the server slow to answer all the while)
    ["process-failed render 1", "process-failed render 2"],
    ["hang", "process-failed render 3"],
    ["browser-crash failed-first 500", "process-failed render 4"],
    ["process-failed render 5", "browser-crash exited-first 500"],
    ["browser-crash failed-first 500", "browser-crash exited-first 500"],
]


@pytest.mark.parametrize("faults", TWO_FAULTS,
                         ids=["renderer twice", "hang then renderer", "browser then renderer",
                              "renderer then browser", "browser twice"])
def test_two_faults_in_a_row_with_a_slow_server_end_in_a_page_that_answers(engine, kit, faults):
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("server 5000")
        for fault in faults:
            lines, loads = len(engine.lines()), engine.record.count("Navigate")
            views = engine.record.count("add_ProcessFailed")
            engine.command(fault)
            # What comes after the command's entry comes after the fault, which the stand-in
            # carries out as it records it: the reload of the fault before, slow as the server
            # is, may bring its document only now, and is no recovery from this one.
            commanded = engine.after_the_last_command()
            if fault.startswith("browser-crash"):
                engine.record.wait_for_call("add_ProcessFailed", after=views, what="a new web view")
            else:
                # The next fault comes while this one's reload waits for the slow server.
                wait_for(lambda: len(engine.lines()) > lines, what=f"the line of {fault!r}",
                         timeout=90)
                engine.record.wait_for_call("Navigate", after=loads, what="the reload")
        # The document of the last fault's recovery arrives, and answers.
        wait_for(lambda: arrivals_among(engine.record.entries()[commanded:]),
                 what="the page loaded after the last fault", timeout=90)
        engine.wait_for_answer("an answer of the page after both faults")
        close_and_wait(kit, process)
    assert process.returncode == 0
    entries = engine.record.entries()
    crashes = sum(1 for fault in faults if fault.startswith("browser-crash"))
    assert len(creations(engine.record)) == 1 + crashes
    assert all(not e["folder_held"] for e in creations(engine.record))
    # Only the hang ends a renderer; waiting for the slow server never does.
    ended = [e for e in entries if e["call"] == "process ended"]
    assert len(ended) == (1 if "hang" in faults else 0), ended
    hangs = [line for line in engine.lines() if line == HANG_LINE]
    assert len(hangs) == (1 if "hang" in faults else 0), engine.lines()
    assert_all_given_up(engine.record)


NOT_SHOWN = [
    # (what the page does after the renderer's end and its reload, why the page is not shown, the
    # display's own reloads until the till's page is back)
    (["marker off", "page-navigates"], "kassans markering saknas", 2),
    # The page address's own document has the marker again.
    (["page-navigates http://kampanj.example/kvitto"],
     "sidan är på en annan adress: http://kampanj.example/kvitto", 1),
]


@pytest.mark.parametrize("commands, why, reloads", NOT_SHOWN,
                         ids=["without the marker", "another origin"])
def test_a_document_that_is_not_the_tills_page_and_that_nobody_reloads_is_loaded_again(
        engine, kit, commands, why, reloads):
    # The watchdog in such a document is gone or held back (the stand-in's documents have none):
    # the display's own check, from its question to the page, loads the page address again, with
    # a growing delay, after a renderer's end and its reload as at any other time.
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("process-failed render 0")
        engine.record.wait_for_call("Navigate", after=1, what="the reload after the renderer")
        engine.wait_for_answer("an answer of the reloaded page")
        for command in commands:
            engine.command(command)
        gone_at = [e for e in engine.record.entries() if e["call"] == "command"][-1]["ms"]
        engine.record.wait_for_call("Navigate", after=1 + reloads,
                                    what="the reloads of the display's own")
        engine.command("marker on")
        engine.wait_for_answer("an answer of the till's page")
        # Once it is there, nothing more.
        time.sleep(6)
        close_and_wait(kit, process)
    assert process.returncode == 0
    made = [e for e in engine.record.entries() if e["call"] == "Navigate" and e["ms"] > gone_at]
    assert all(e["uri"] == "http://127.0.0.1:8123/customer" for e in made), made
    # After twice the watchdog's delay, then a longer one.
    assert made[0]["ms"] - gone_at >= 2000 - SLACK_MS, made
    if reloads > 1:
        assert made[1]["ms"] - made[0]["ms"] >= 4000 - SLACK_MS, made
    # One more may come between "marker on" and the till's page.
    assert reloads <= len(made) <= reloads + 1, made
    line = f"kassans sida visas inte och ingen laddar om den ({why}) - sidadressen laddas på nytt"
    assert engine.lines()[0].startswith("sidans renderingsprocess avslutades")
    assert engine.lines()[1:] == [line] * (len(engine.lines()) - 1), engine.lines()
    # One line each, but for a third of the same, which the log folds until its count is due.
    assert min(len(made), 2) <= len(engine.lines()) - 1 <= len(made), (engine.lines(), made)
    assert engine.record.count("process ended") == 0


PAGE = "http://127.0.0.1:8123/customer"
BYPASS = [("Network.enable", {"maxTotalBufferSize": 0, "maxResourceBufferSize": 0}),
          ("Network.setBypassServiceWorker", {"bypass": True})]
NOT_SHOWN_LINE = ("kassans sida visas inte och ingen laddar om den (kassans markering saknas) - "
                  "sidadressen laddas på nytt")


def protocol_calls(record, since=0):
    """The DevTools protocol's methods and parameters, called after the entry at `since` ms."""
    return [(e["method"], e["parameters"]) for e in record.entries()
            if e["call"] == "CallDevToolsProtocolMethod" and e["ms"] >= since]


def documents(record, since=0):
    """The top documents that arrived after `since` ms, as (address, what served it)."""
    return [(e["uri"], e["served_by"]) for e in record.entries()
            if e["call"] == "document" and e["ms"] >= since]


def wait_for_the_bypass(engine, calls=2):
    wait_for(lambda: sum(1 for e in engine.record.entries() if e["call"] == "completed"
                         and e["what"] == "CallDevToolsProtocolMethod") >= calls,
             what="the bypass of service workers set")


WORKER_ENDS = [
    # (what loads the page address again once a page has registered a service worker)
    ["page-navigates"],
    ["process-failed render 0"],
]


@pytest.mark.parametrize("commands", WORKER_ENDS,
                         ids=["the page's own reload", "the reload after a renderer's end"])
def test_a_service_worker_registered_during_the_run_never_answers_in_the_servers_place(
        engine, kit, commands):
    # The stand-in's worker answers every navigation to the page address's origin without the
    # marker unless the web view's DevTools session bypasses workers; a renderer that ends takes
    # the session's settings with it, so the display sets them again before its reload.
    with running(engine.start()) as process:
        wait_for_the_bypass(engine)
        engine.wait_for_answer("a first answer of the page")
        engine.command("worker on")
        registered = engine.record.entries()[-1]["ms"]
        for command in commands:
            engine.command(command)
        wait_for(lambda: documents(engine.record, registered), what="the page loaded again")
        engine.wait_for_answer("an answer of the page loaded again")
        # Nothing more once it is there: no reload of the display's own.
        time.sleep(4)
        close_and_wait(kit, process)
    assert process.returncode == 0
    assert documents(engine.record, registered) == [(PAGE, "server")]
    expected = BYPASS * (2 if "process-failed render 0" in commands else 1)
    assert protocol_calls(engine.record) == expected
    calls = [e for e in engine.record.entries() if e["call"] == "CallDevToolsProtocolMethod"]
    # Answered for IUnknown, the one interface ID of the handler that the API facts give.
    assert all(e["handler_answers"] == {"IUnknown": True} for e in calls), calls
    if "process-failed render 0" in commands:
        fault = next(e for e in engine.record.entries() if e["call"] == "process failed raised")
        reload = engine.after("Navigate", fault)[0]
        # Set again between the renderer's end and the reload, the second call after the first's
        # answer.
        again = [e for e in engine.record.entries()
                 if fault["ms"] <= e["ms"] <= reload["ms"] and name(e) in (
                     "CallDevToolsProtocolMethod", "completed CallDevToolsProtocolMethod")]
        assert [name(e) for e in again] == ["CallDevToolsProtocolMethod",
                                             "completed CallDevToolsProtocolMethod"] * 2, again
    assert NOT_SHOWN_LINE not in engine.lines()
    assert not [line for line in engine.lines() if line.startswith("service workers")]
    assert_all_given_up(engine.record)


REFUSED_BYPASS = [
    # (the stand-in's fault, the failure in the line)
    ("fail:CallDevToolsProtocolMethod", r"WebView2 error: 0x80004005 .+ \(Network\.enable\)"),
    ("deliver:CallDevToolsProtocolMethod", r"WebView2 error: 0x80070005 .+ \(Network\.enable\)"),
    ("hold:CallDevToolsProtocolMethod", r"Network\.enable svarade inte inom 30 s"),
]


@pytest.mark.parametrize("fault, failure", REFUSED_BYPASS, ids=["refused", "failed", "unanswered"])
def test_a_runtime_that_refuses_the_bypass_is_told_of_once_and_the_display_goes_on(
        engine, kit, fault, failure):
    line = re.compile(r"service workers kan inte förbigås \(" + failure + r"\) - en service "
                      r"worker som en sida har registrerat kan svara i stället för kassans server")
    with running(engine.start(PELTO_WEBVIEW2_FAULT=fault)) as process:
        wait_for(lambda: any(line.fullmatch(told) for told in engine.lines()),
                 what="the line of the refusal", timeout=90)
        # Set again after a renderer's end, and refused again: no second line.
        engine.command("process-failed render 0")
        engine.record.wait_for_call("Navigate", after=1, what="the page loaded again")
        engine.wait_for_answer("an answer of the page loaded again")
        if fault.startswith("hold"):
            time.sleep(32)  # the second setting's bound
        close_and_wait(kit, process)
    assert process.returncode == 0
    # Without the first call's answer, no second call.
    assert protocol_calls(engine.record) == [BYPASS[0]] * 2
    refusals = [told for told in engine.lines() if told.startswith("service workers")]
    assert len(refusals) == 1 and line.fullmatch(refusals[0]), engine.lines()
    assert_all_given_up(engine.record)


def test_a_page_that_cancels_every_reload_of_its_own_is_brought_back_by_the_displays_reload(
        engine, kit):
    # The page shown cancels each navigation it starts (window.stop() in a loop): the watchdog
    # script's reloads, here one a second as with retrySeconds 1, never get anywhere. The
    # display's own reload, after twice the watchdog's delay, is the browser's navigation, which
    # no script of the page can cancel.
    with running(engine.start()) as process:
        wait_for(lambda: documents(engine.record), what="the till's page")
        engine.wait_for_answer("an answer of the till's page")
        loads = engine.record.count("Navigate")
        engine.command("page-stops")
        hostile = wait_for(lambda: next((e for e in engine.record.entries()
                                         if e["call"] == "document" and e["stops"]), None),
                           what="the page's own page")
        stopped = hostile["ms"]
        # The page goes on trying for longer than the display's delay and its load, however
        # loaded the machine: the display must not wait until it gives up.
        deadline = time.monotonic() + 30
        while engine.record.count("Navigate") == loads:
            assert time.monotonic() < deadline, "no reload of the display's own while the page tries"
            engine.command("page-navigates")
            time.sleep(1)
        reload = engine.record.wait_for_call("Navigate", after=loads, what="the display's reload")
        wait_for(lambda: documents(engine.record, stopped), what="the page loaded again")
        engine.wait_for_answer("an answer of the page loaded again")
        time.sleep(4)
        close_and_wait(kit, process)
    assert process.returncode == 0
    entries = engine.record.entries()
    # Each of the page's own navigations started and was cancelled; none brought a document.
    own = [e for e in entries if e["call"] == "navigation event" and e["id"] > hostile["id"]
           and e["ms"] < reload["ms"]]
    started = [e for e in own if e["event"] == "NavigationStarting"]
    completed = [e for e in own if e["event"] == "NavigationCompleted"]
    assert started and len(completed) == len(started), own
    assert all(not e["success"] and e["web_error"] == 14 for e in completed), completed
    assert not [e for e in own if e["event"] == "ContentLoading"], own
    # The display's one reload, at the page address, after twice the watchdog's delay, brought
    # the till's page back; nothing more after it.
    assert engine.record.count("Navigate") == loads + 1
    assert reload["uri"] == PAGE
    assert reload["ms"] - stopped >= 2000 - SLACK_MS, (stopped, reload)
    # The first document since is the reload's; a reload of the test's own may follow it.
    assert documents(engine.record, stopped)[0] == (PAGE, "server")
    assert not next(e for e in engine.record.entries() if e["ms"] >= reload["ms"]
                    and e["call"] == "document")["stops"]
    assert engine.lines() == [NOT_SHOWN_LINE]
    assert_all_given_up(engine.record)
