"""The display on Windows with an engine that the test makes fail: a run of the display under Wine
with the recording stand-in for WebView2Loader.dll (test-tools/webview2-recorder), whose commands
raise the web view's faults and change what the page does, and the readings of its record that
the engine-fault and page tests share."""

import re

from display_testing import told_lines
from pelto_testing import wait_for
from webview2_recording import Recording, name, write_config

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

    def after_the_last_command(self):
        """The position in the record's entries just after the last command carried out."""
        entries = self.record.entries()
        return max((i for i, e in enumerate(entries) if e["call"] == "command"), default=-1) + 1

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


def page_address(stdout):
    return stdout.decode().splitlines()[0].removeprefix("pelto display -> ")


def assert_all_given_up(record):
    """Nothing of the runtime is still held when the process goes."""
    unloaded = record.entries()[-1]
    assert unloaded["call"] == "unloaded"
    assert all(count == 0 for count in unloaded["alive"].values()), unloaded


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


def document_arrivals(record):
    return arrivals_among(record.entries())


def arrivals_among(entries):
    return [e for e in entries if e["call"] == "navigation event" and e["event"] == "ContentLoading"]


HANG_LINE = "sidan har inte svarat på 10 s - renderingsprocessen avslutas och sidan laddas om"
