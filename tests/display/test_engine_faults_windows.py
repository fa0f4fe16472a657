"""The display on Windows against the faults of its own web engine, under Wine with the recording
stand-in for WebView2Loader.dll (test-tools/webview2-recorder): the test raises the web view's
ProcessFailed of each kind, stops the page's script, or holds back a completion of the creation,
and reads back what the display did, with the time of each call."""

import re
import time

import pytest

from pelto_testing import PLATFORM, wait_for
from webview2_engine import (HANG_LINE, SLACK_MS, STAMP, assert_all_given_up, creation_names,
                             creations, document_arrivals, page_address)
from webview2_recording import HINT, close_and_wait, dismiss_the_box_and_wait, running

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="WebView2 is the Windows web view")

RENDERER_FAULTS = [
    # (kind the stand-in raises, the line the display writes)
    ("render", "sidans renderingsprocess avslutades (exit code: 5, terminated) - sidan laddas om om "
               "1 s"),
]


@pytest.mark.parametrize("kind, line", RENDERER_FAULTS, ids=[kind for kind, _ in RENDERER_FAULTS])
def test_a_renderer_that_ends_has_the_page_address_loaded_again_after_the_retry_delay(
        engine, kit, kind, line):
    with running(engine.start()) as process:
        engine.record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        first = engine.record.first("Navigate")
        engine.command(f"process-failed {kind} 5")
        raised = engine.raised(kind)
        engine.record.wait_for_call("Navigate", after=1, what="the page loaded again")
        engine.wait_for_line(line)
        stdout, stderr = close_and_wait(kit, process)
    assert process.returncode == 0
    reload = engine.after("Navigate", raised)
    assert len(reload) == 1, reload
    # Not the start document, nor whatever error page the runtime shows: the page itself.
    assert first["uri"] == "data:text/html,"
    assert reload[0]["uri"] == page_address(stdout) == "http://127.0.0.1:8123/customer"
    assert reload[0]["ms"] - raised["ms"] >= 1000 - SLACK_MS, (raised, reload)
    assert engine.record.count("CreateCoreWebView2EnvironmentWithOptions") == 1
    assert re.fullmatch(STAMP + re.escape(line) + "\n", stderr.decode()), stderr
    assert_all_given_up(engine.record)


HELPERS = [
    ("gpu", "GPU"),
    ("utility", "utility, Network Service"),
    ("sandbox-helper", "sandbox helper"),
    ("unknown", "okänd process"),
]


def test_a_helper_process_that_ends_is_told_of_and_left_to_the_runtime(engine, kit):
    with running(engine.start()) as process:
        engine.record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        for kind, _ in HELPERS:
            engine.command(f"process-failed {kind} 3")
        first = engine.raised(HELPERS[0][0])
        # A renderer's end afterwards: its reload shows that every earlier fault was handled.
        engine.command("process-failed render 1")
        engine.record.wait_for_call("Navigate", after=1, what="the reload after the renderer")
        close_and_wait(kit, process)
    assert process.returncode == 0
    done = engine.after("Navigate", first)
    assert len(done) == 1 and done[0]["ms"] > engine.raised("render")["ms"], done
    assert engine.record.count("CreateCoreWebView2EnvironmentWithOptions") == 1
    assert engine.record.count("GetProcessInfos") == 0
    lines = [line for line in engine.lines() if "hjälpprocesser" in line]
    assert lines == [f"en av motorns hjälpprocesser avslutades ({what}, exit code: 3, terminated) "
                     "- motorn startar den på nytt själv" for _, what in HELPERS]


def test_a_browser_that_ends_has_the_web_view_made_again_in_the_same_window_with_a_growing_delay(
        engine, kit):
    with running(engine.start()) as process:
        engine.record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        original = engine.record.entries()
        engine.command("process-failed browser 0")
        first = engine.raised("browser")
        engine.record.wait_for_call("add_ProcessFailed", after=1, what="the first new web view")
        engine.command("process-failed browser 0")
        second = engine.raised("browser")
        engine.record.wait_for_call("add_ProcessFailed", after=2, what="the second new web view")
        # The newest web view is the one listened to.
        engine.command("process-failed render 0")
        engine.record.wait_for_call("Navigate", after=3, what="the reload in the newest web view")
        close_and_wait(kit, process)
    assert process.returncode == 0
    made = creations(engine.record)
    assert len(made) == 3
    # 1 s, then 2 s: the browser that went again soon after is given longer.
    assert made[1]["ms"] - first["ms"] >= 1000 - SLACK_MS
    assert made[2]["ms"] - second["ms"] >= 2000 - SLACK_MS
    for old, new in ((first, made[1]), (second, made[2])):
        between = engine.record.entries()
        between = creation_names(between[between.index(old) + 1:between.index(new)])
        # The old web view is given up, its listener first, before the new one is made; its
        # environment once the old browser has let go of the data folder.
        assert between == ["remove_ProcessFailed", "Close", "remove_BrowserProcessExited"], between
    assert all(e["found"] for e in engine.record.entries() if e["call"] == "remove_ProcessFailed")
    # The same data folder, window, script and start as the first time.
    for key in ("userDataFolder", "options"):
        assert made[1][key] == made[2][key] == made[0][key]
    controllers = [e["parent"] for e in engine.record.entries()
                   if e["call"] == "CreateCoreWebView2ControllerWithOptions"]
    assert len(controllers) == 3 and all(c == controllers[0] for c in controllers), controllers
    scripts = {e["script"] for e in engine.record.entries()
               if e["call"] == "AddScriptToExecuteOnDocumentCreated"}
    assert len(scripts) == 1
    start = [e["uri"] for e in engine.record.entries() if e["call"] == "Navigate"]
    assert start[:3] == ["data:text/html,"] * 3 and start[3].endswith(":8123/customer"), start
    assert engine.lines()[:2] == [
        "webbläsarprocessen avslutades (exit code: 0, terminated) - webbvyn skapas på nytt om 1 s",
        "webbläsarprocessen avslutades (exit code: 0, terminated) - webbvyn skapas på nytt om 2 s"]
    again = creation_names(engine.record.entries()[engine.record.entries().index(made[2]):])
    assert again[:len(creation_names(original))] == creation_names(original), (
        "the same creation again")
    assert_all_given_up(engine.record)


def test_a_new_web_view_that_cannot_be_made_is_tried_again_later_and_then_shows_the_page(engine,
                                                                                          kit):
    failing = "fail:CreateCoreWebView2EnvironmentWithOptions"
    with running(engine.start()) as process:
        engine.record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        engine.command(f"fault {failing}")
        engine.command("process-failed browser 0")
        wait_for(lambda: len(creations(engine.record)) == 3, what="two failed attempts")
        engine.command("fault none")
        engine.record.wait_for_call("add_ProcessFailed", after=1, what="the new web view")
        close_and_wait(kit, process)
    assert process.returncode == 0
    made = creations(engine.record)
    assert len(made) == 4
    # 1 s after the browser went, then 2 s and 4 s after each failure.
    assert made[2]["ms"] - made[1]["ms"] >= 2000 - SLACK_MS
    assert made[3]["ms"] - made[2]["ms"] >= 4000 - SLACK_MS
    failure = (r"webbvyn kunde inte skapas på nytt: WebView2 error: 0x80004005 .+ "
               r"\(CreateCoreWebView2EnvironmentWithOptions\) - nytt försök om {} s")
    lines = engine.lines()
    assert lines[0] == ("webbläsarprocessen avslutades (exit code: 0, terminated) - webbvyn "
                        "skapas på nytt om 1 s")
    assert re.fullmatch(failure.format(2), lines[1]) and re.fullmatch(failure.format(4), lines[2])
    assert len(lines) == 3, lines
    # No fatal report: the window stayed with the display until it was closed.
    assert engine.record.count("MoveFocus") == 2
    assert_all_given_up(engine.record)


def test_a_new_web_view_whose_creation_never_completes_is_tried_again(engine, kit):
    with running(engine.start()) as process:
        engine.record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        engine.command("fault hold:CreateCoreWebView2ControllerWithOptions")
        engine.command("process-failed browser 0")
        engine.record.wait_for_call("held", what="the new controller held back")
        engine.command("fault none")
        # The bound of the wait, then the next attempt after its delay.
        engine.wait_for_line("webbvyn kunde inte skapas på nytt: "
                             "CreateCoreWebView2ControllerWithOptions svarade inte inom 30 s - "
                             "nytt försök om 2 s")
        engine.record.wait_for_call("add_ProcessFailed", after=1, what="the new web view")
        close_and_wait(kit, process)
    assert process.returncode == 0
    assert len(creations(engine.record)) == 3


def test_a_page_that_stops_answering_has_its_renderer_ended_and_is_loaded_again(engine, kit):
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("hang")
        hung_at = engine.record.first("command")["ms"]
        ended = engine.record.wait_for_call("process ended", what="the renderer ended")
        raised = engine.record.wait_for_call("process failed raised", what="the runtime's report")
        reload = engine.record.wait_for_call("Navigate", after=1, what="the page loaded again")
        # The page runs script again in its new renderer, and is asked again.
        engine.wait_for_answer("an answer of the new page")
        close_and_wait(kit, process)
    assert process.returncode == 0
    # The runtime says which renderer draws the top document: that one alone is ended, not the
    # spare renderer, the campaign frame's renderer or the GPU process of the same list.
    listed = engine.record.first("GetProcessExtendedInfos")["processes"]
    assert sorted(p["kind"] for p in listed) == ["frame renderer", "gpu", "renderer",
                                                  "spare renderer"]
    renderer = next(p["pid"] for p in listed if p["kind"] == "renderer")
    assert ended["kind"] == "renderer" and ended["pid"] == renderer, (ended, listed)
    assert ended["exit_code"] == 2
    assert [e["kind"] for e in engine.record.entries() if e["call"] == "process ended"] == [
        "renderer"]
    assert engine.record.count("GetProcessInfos") == 0
    assert raised["kind"] == "render"
    assert reload["uri"] == "http://127.0.0.1:8123/customer"
    # Asked every 5 s, ended 10 s after the question without an answer.
    questions = [e for e in engine.record.entries() if e["call"] == "ExecuteScript"]
    assert all(q["script"].startswith("({marker: ") for q in questions), questions[0]
    assert ended["ms"] - hung_at >= 10000 - SLACK_MS
    assert ended["ms"] - hung_at < 30000, "the page is back well within 30 s of the hang"
    # One line for the whole recovery: the end the display asked for is not told again.
    assert engine.lines() == [HANG_LINE]
    assert engine.record.count("CreateCoreWebView2EnvironmentWithOptions") == 1
    assert_all_given_up(engine.record)


NO_FRAMES = [
    # (the runtime's fault, how often the probe finds the hang before the renderers are ended)
    ("missing:ICoreWebView2Environment13", 1),
    # It takes the question of which renderer draws the page, and never answers.
    ("hold:GetProcessExtendedInfos", 2),
]


@pytest.mark.parametrize("fault, hangs", NO_FRAMES, ids=["no such interface", "no answer"])
def test_a_runtime_that_does_not_say_which_renderer_draws_the_page_has_every_renderer_ended(
        engine, kit, fault, hangs):
    with running(engine.start(PELTO_WEBVIEW2_FAULT=fault)) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("hang")
        engine.record.wait_for_call("Navigate", after=1, what="the page loaded again")
        engine.wait_for_answer("an answer of the new page")
        close_and_wait(kit, process)
    assert process.returncode == 0
    assert engine.record.count("GetProcessExtendedInfos") == hangs - 1
    ended = sorted(e["kind"] for e in engine.record.entries() if e["call"] == "process ended")
    assert ended == ["frame renderer", "renderer", "spare renderer"], ended
    lines = engine.lines()
    assert lines[:hangs] == [HANG_LINE] * hangs, lines
    # The frame's renderer went with them; its end is told, and leaves the page.
    assert lines[hangs:] == ["en ram i sidan förlorade sin renderingsprocess (exit code: 2, "
                         "terminated) - kassans sida lämnas som den är"], lines
    assert_all_given_up(engine.record)


def test_one_unresponsive_report_of_a_page_that_still_answers_ends_nothing(engine, kit):
    # The runtime reports a renderer unresponsive when someone uses a page that does not react;
    # once, it may be no more than a busy till.
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("process-failed unresponsive")
        engine.command("process-failed unresponsive")
        # Two reports, then the page answers again: the reports start afresh.
        engine.wait_for_answer("an answer after the reports")
        engine.command("process-failed unresponsive")
        engine.wait_for_answer("an answer after the third report")
        close_and_wait(kit, process)
    assert process.returncode == 0
    assert engine.record.count("GetProcessExtendedInfos") == 0
    assert engine.record.count("GetProcessInfos") == 0
    assert engine.record.count("Navigate") == 1
    assert engine.lines() == []


def test_unresponsive_reports_that_repeat_while_the_page_hangs_end_its_renderer(engine, kit):
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("hang reported 1500")
        hung_at = engine.record.first("command")["ms"]
        ended = engine.record.wait_for_call("process ended", what="the renderer ended")
        engine.record.wait_for_call("Navigate", after=1, what="the page loaded again")
        close_and_wait(kit, process)
    assert process.returncode == 0
    reports = [e for e in engine.record.entries()
               if e["call"] == "process failed raised" and e["kind"] == "unresponsive"
               and e["ms"] < ended["ms"]]
    # Not at the first report, and before the probe's own deadline would have found it.
    assert len(reports) >= 2, reports
    assert ended["ms"] - hung_at < 10000
    lines = engine.lines()
    assert len(lines) == 1 and lines[0].startswith("sidan svarar inte ("), lines
    assert "unresponsive" in lines[0], lines
    assert lines[0].endswith(" - renderingsprocessen avslutas och sidan laddas om"), lines
    assert ended["kind"] == "renderer"


def test_a_busy_page_that_answers_within_the_deadline_is_left_alone(engine, kit):
    # Each answer takes longer than the probe's interval, and less than its deadline.
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("slow 6000")
        slow_from = engine.record.count("ExecuteScript")
        for _ in range(3):
            engine.wait_for_answer("a slow answer")
        close_and_wait(kit, process)
    assert process.returncode == 0
    assert engine.record.count("ExecuteScript") > slow_from + 1
    assert engine.record.count("GetProcessInfos") == 0
    assert engine.lines() == []


def test_a_hung_renderer_that_cannot_be_ended_has_the_web_view_made_again(engine, kit):
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("fault missing:ICoreWebView2Environment13,missing:ICoreWebView2Environment8")
        engine.command("hang")
        engine.record.wait_for_call("add_ProcessFailed", after=1, what="the new web view")
        close_and_wait(kit, process)
    assert process.returncode == 0
    lines = engine.lines()
    assert lines[0] == HANG_LINE
    assert re.fullmatch(r"renderingsprocessen kunde inte avslutas \(ICoreWebView2Environment8: "
                        r".+\) - webbvyn skapas på nytt om 1 s", lines[1]), lines
    assert engine.record.count("process ended") == 0
    assert len(creations(engine.record)) == 2
    assert_all_given_up(engine.record)


HELD = ["CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2ControllerWithOptions",
        "AddScriptToExecuteOnDocumentCreated"]


@pytest.mark.parametrize("call", HELD)
def test_a_creation_call_that_never_completes_ends_in_the_fatal_report_naming_it(engine, kit,
                                                                                call):
    with running(engine.start(PELTO_WEBVIEW2_FAULT=f"hold:{call}")) as process:
        engine.record.wait_for_call("held")
        stdout, stderr = dismiss_the_box_and_wait(kit, process)
    assert process.returncode == 1
    assert stderr.decode() == (f"pelto display: kunde inte skapa webbvyn: {call} svarade inte "
                               f"inom 30 s{HINT}\n")
    assert engine.display.log_text() == stderr.decode()
    names = engine.record.names()
    assert names[-2:] == ["held", "unloaded"], names


CLOSED_WHILE_WAITING = [
    # (fault at the start, commands once the first web view is there, its fault lines)
    (f"hold:{HELD[0]}", [], []),
    (f"hold:{HELD[2]}", [], []),
    ("", [f"fault hold:{HELD[1]}", "process-failed browser 0"],
     ["webbläsarprocessen avslutades (exit code: 0, terminated) - webbvyn skapas på nytt om 1 s"]),
]


@pytest.mark.parametrize("fault, commands, lines", CLOSED_WHILE_WAITING,
                         ids=["the environment", "the script", "a new web view's controller"])
def test_a_close_request_while_creation_waits_ends_the_display_as_in_the_loop(
        engine, kit, fault, commands, lines):
    with running(engine.start(PELTO_WEBVIEW2_FAULT=fault)) as process:
        if commands:
            engine.record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        for command in commands:
            engine.command(command)
        engine.record.wait_for_call("held")
        stdout, stderr = close_and_wait(kit, process)
    assert process.returncode == 0, stderr
    assert engine.lines() == lines
    assert "kunde inte skapa webbvyn" not in stderr.decode()
    assert engine.record.count("put_IsVisible") == (1 if commands else 0)


FRAME_LINE = ("en ram i sidan förlorade sin renderingsprocess (exit code: {}, terminated) - "
              "kassans sida lämnas som den är")


def test_a_frames_renderer_that_ends_leaves_the_customer_page_alone(engine, kit):
    # A campaign frame in a renderer of its own that crashes: once by its process's end, then on
    # every load, as the runtime tells of it.
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command("end-process frame renderer")
        engine.wait_for_line(FRAME_LINE.format(3))
        # Told each time, the third of the same in the log once the next count is due: the log
        # folds a line repeated word for word.
        for _ in range(3):
            engine.command("process-failed frame-render 5")
        wait_for(lambda: len(engine.lines()) == 3, what="a line for each frame end")
        # The page goes on answering, and nothing of it was loaded again.
        engine.wait_for_answer("an answer after the frame ends")
        close_and_wait(kit, process)
    assert process.returncode == 0
    assert engine.lines() == [FRAME_LINE.format(3)] + [FRAME_LINE.format(5)] * 2
    assert engine.record.count("Navigate") == 1
    assert engine.record.count("CreateCoreWebView2EnvironmentWithOptions") == 1
    ended = [e["kind"] for e in engine.record.entries() if e["call"] == "process ended"]
    assert ended == ["frame renderer"], ended


SLOW_SERVER = [
    # (what the server does, how the navigation starts, how long the test watches it)
    ("server 20000", "process-failed render 0", None),
    ("server 40000", "process-failed render 0", None),
    ("server never", "page-navigates http://127.0.0.1:8123/customer", 45000),
]


@pytest.mark.parametrize("server, start, watch_ms", SLOW_SERVER,
                         ids=["answers after 20 s", "answers after 40 s", "never answers"])
def test_a_page_whose_server_is_slow_to_answer_is_never_taken_for_a_hang(engine, kit, server,
                                                                          start, watch_ms):
    with running(engine.start()) as process:
        engine.wait_for_answer("a first answer of the page")
        arrived = len(document_arrivals(engine.record))
        engine.command(server)
        engine.command(start)
        started = [e for e in engine.record.entries() if e["call"] == "command"][-1]["ms"]
        if watch_ms is None:
            wait_for(lambda: len(document_arrivals(engine.record)) > arrived,
                     what="the slow document", timeout=90)
            # A document that arrived and then loops is still found, and soon.
            engine.wait_for_answer("an answer of the document that came")
            engine.command("hang")
            hung_at = engine.record.entries()[-1]["ms"]
            ended = engine.record.wait_for_call("process ended", what="the renderer ended")
            assert ended["ms"] - hung_at < 30000
        else:
            time.sleep(watch_ms / 1000)
        close_and_wait(kit, process)
    assert process.returncode == 0
    entries = engine.record.entries()
    starting = [e for e in entries if e["call"] == "navigation event"
                and e["event"] == "NavigationStarting" and e["ms"] >= started]
    assert starting, "the navigation started"
    waiting_from = starting[0]["ms"]
    arrival = next((e["ms"] for e in document_arrivals(engine.record) if e["ms"] > waiting_from),
                   entries[-1]["ms"])
    # Not one question while the document was on its way, and nothing ended for it.
    asked = [e for e in entries if e["call"] == "ExecuteScript"
             and waiting_from < e["ms"] < arrival]
    assert asked == [], asked
    ended = [e for e in entries if e["call"] == "process ended" and e["ms"] < arrival]
    assert ended == [], ended
    if watch_ms is None:
        assert arrival - waiting_from >= int(server.split()[1]) - SLACK_MS
        assert engine.lines() == [
            "sidans renderingsprocess avslutades (exit code: 0, terminated) - sidan laddas om om "
            "1 s", HANG_LINE]
    else:
        assert engine.lines() == []


def creations_after(record, entry):
    return [e for e in record.entries()[record.entries().index(entry):]
            if e["call"] == "CreateCoreWebView2EnvironmentWithOptions"]


BROWSER_ENDS = [
    # (fault at the start, the crash, whether BrowserProcessExited is waited for)
    ("", "browser-crash failed-first 3000", True),
    ("", "browser-crash exited-first 2000", False),
    ("", "browser-crash no-exited 2000", True),
    ("missing:ICoreWebView2Environment5", "browser-crash failed-first 300", False),
]


@pytest.mark.parametrize("fault, crash, waits", BROWSER_ENDS,
                         ids=["told late", "told first", "never told", "runtime without the event"])
def test_a_new_web_view_waits_until_the_browser_that_went_has_let_go_of_the_data_folder(
        engine, kit, fault, crash, waits):
    with running(engine.start(PELTO_WEBVIEW2_FAULT=fault)) as process:
        engine.wait_for_answer("a first answer of the page")
        engine.command(crash)
        crashed = engine.record.wait_for_call("browser crashed")
        engine.record.wait_for_call("add_ProcessFailed", after=1, what="the new web view")
        engine.wait_for_answer("an answer of the new page")
        close_and_wait(kit, process)
    assert process.returncode == 0
    made = creations_after(engine.record, crashed)
    # Never on a folder that the old browser still holds, and only once.
    assert [e["folder_held"] for e in made] == [False], made
    failed = next(e for e in engine.record.entries() if e["call"] == "process failed raised"
                  and e["kind"] == "browser")
    assert made[0]["ms"] - failed["ms"] >= 1000 - SLACK_MS, "the browser's growing delay first"
    exited = [e for e in engine.record.entries()
              if e["call"] in ("browser exited raised", "browser folder free")
              and e["ms"] >= crashed["ms"]]
    if crash.endswith("no-exited 2000"):
        # The bound of the wait, after the delay.
        assert made[0]["ms"] - failed["ms"] >= 10000 - SLACK_MS
    elif waits:
        assert made[0]["ms"] >= exited[0]["ms"], (made[0], exited)
    else:
        assert made[0]["ms"] - failed["ms"] < 5000
    # Nothing was called on the closed web view but its release.
    closed = [e for e in engine.record.entries() if e.get("closed")]
    assert all(e["call"] == "ExecuteScript" for e in closed), closed
    assert engine.lines() == ["webbläsarprocessen avslutades (exit code: 0, terminated) - "
                              "webbvyn skapas på nytt om 1 s"]
    assert_all_given_up(engine.record)


@pytest.mark.parametrize("call", HELD)
def test_a_quit_message_while_a_web_view_is_made_again_ends_the_display_with_exit_code_0(
        engine, kit, call):
    with running(engine.start()) as process:
        engine.record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        engine.command(f"fault quit:{call}")
        engine.command("process-failed browser 0")
        engine.record.wait_for_call("quit posted")
        stdout, stderr = process.communicate(timeout=60)
    assert process.returncode == 0, stderr
    assert engine.lines() == [
        "webbläsarprocessen avslutades (exit code: 0, terminated) - webbvyn skapas på nytt om 1 s"]
    assert "kunde inte skapa" not in stderr.decode()
    assert len(creations(engine.record)) == 2
