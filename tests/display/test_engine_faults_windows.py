"""The display on Windows against the faults of its own web engine, under Wine with the recording
stand-in for WebView2Loader.dll (test-tools/webview2-recorder): the test raises the web view's
ProcessFailed of each kind, stops the page's script, or holds back a completion of the creation,
and reads back what the display did, with the time of each call."""

import re
import time

import pytest

from display_testing import told_lines
from pelto_testing import PLATFORM, wait_for
from webview2_recording import (HINT, Recording, close_and_wait, dismiss_the_box_and_wait, name,
                                running, write_config)

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="WebView2 is the Windows web view")

# A time stamp as the fault lines begin with it.
STAMP = r"pelto display: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d "
# The timers' resolution; a delay is never shorter than its setting by more than this.
SLACK_MS = 100


class Engine:
    """A run of the display whose engine the test makes fail, one command at a time."""

    def __init__(self, display, kit):
        self.display, self.kit = display, kit
        self.record = Recording(display.root / "webview2.jsonl")
        self.commands = display.root / "commands.txt"
        self.commands.write_text("")
        self.config = write_config(display, "kassa", port=8123, retrySeconds=1, fullscreen=False,
                                   width=640, height=480)

    def start(self, **env):
        return self.display.start(
            "--config", self.display.path(self.config),
            env={"PELTO_WEBVIEW2_RECORD": self.display.path(self.record.path),
                 "PELTO_WEBVIEW2_COMMANDS": self.display.path(self.commands), **env})

    def command(self, text):
        """Has the stand-in carry out `text` and waits until it has."""
        before = self.commands_done()
        with self.commands.open("a") as file:
            file.write(text + "\n")
        wait_for(lambda: self.commands_done() > before, what=f"the command {text!r}")

    def commands_done(self):
        return self.record.count("command")

    def lines(self):
        """The display's fault lines so far, from its log, as told_lines reads them."""
        text = self.display.log_text() or ""
        return told_lines([re.sub("^" + STAMP, "", line) for line in text.splitlines()])

    def wait_for_line(self, line):
        wait_for(lambda: line in self.lines(), what=f"the line {line!r}")

    def after(self, call, entry):
        """The calls of `call` recorded after `entry`."""
        entries = self.record.entries()
        later = entries[entries.index(entry) + 1:]
        return [e for e in later if e["call"] == call]

    def answers(self):
        """How many of the display's questions the page has answered."""
        return sum(1 for e in self.record.entries()
                   if e["call"] == "completed" and e["what"] == "ExecuteScript")

    def wait_for_answer(self, what):
        before = self.answers()
        wait_for(lambda: self.answers() > before, what=what)

    def raised(self, kind):
        """The stand-in's report of the fault that the last command of `kind` raised. It records
        a command before it carries it out: the report may not be written yet."""
        def found():
            entries = self.record.entries()
            asked = max(i for i, e in enumerate(entries) if e["call"] == "command"
                        and e["text"].split()[:2] == ["process-failed", kind])
            return next((e for e in entries[asked:]
                         if e["call"] == "process failed raised" and e["kind"] == kind), None)
        return wait_for(found, what=f"the {kind} fault raised")


@pytest.fixture
def engine(display, kit, x_wine_prefix):
    return Engine(display, kit)


def page_address(stdout):
    return stdout.decode().splitlines()[0].removeprefix("pelto display -> ")


def assert_all_given_up(record):
    """Nothing of the runtime is still held when the process goes."""
    unloaded = record.entries()[-1]
    assert unloaded["call"] == "unloaded"
    assert all(count == 0 for count in unloaded["alive"].values()), unloaded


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


# The probe's questions and their answers come and go at any time; the display reads a fault's
# arguments as it is told of it.
ASIDE = {"ExecuteScript", "completed ExecuteScript",
         "QueryInterface ICoreWebView2ProcessFailedEventArgs2",
         # what the stand-in's own runtime does meanwhile
         "navigation event", "browser crashed", "browser exited raised", "browser folder free",
         "command", "process failed raised"}


def creation_names(entries):
    return [name(e) for e in entries if name(e) not in ASIDE]


def creations(record):
    return [e for e in record.entries() if e["call"] == "CreateCoreWebView2EnvironmentWithOptions"]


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


HANG_LINE = "sidan har inte svarat på 10 s - renderingsprocessen avslutas och sidan laddas om"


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


def document_arrivals(record):
    return [e for e in record.entries()
            if e["call"] == "navigation event" and e["event"] == "ContentLoading"]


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
            arrivals = len(document_arrivals(engine.record))
            lines, loads = len(engine.lines()), engine.record.count("Navigate")
            views = engine.record.count("add_ProcessFailed")
            engine.command(fault)
            if fault.startswith("browser-crash"):
                engine.record.wait_for_call("add_ProcessFailed", after=views, what="a new web view")
            else:
                # The next fault comes while this one's reload waits for the slow server.
                wait_for(lambda: len(engine.lines()) > lines, what=f"the line of {fault!r}",
                         timeout=90)
                engine.record.wait_for_call("Navigate", after=loads, what="the reload")
        # The document of the last fault's recovery arrives, and answers.
        wait_for(lambda: len(document_arrivals(engine.record)) > arrivals,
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
