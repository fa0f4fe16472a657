"""pelto-status: its command line, and each answer for a service entry's host and a display's
configuration, from real hosts and from locks and states the tests make as the display does."""

import json
import re
import time

import pytest

from pelto_testing import PATIENCE, PLATFORM, wait_for

CODES = {"OK": 0, "WARNING": 1, "CRITICAL": 2, "UNKNOWN": 3}


class Status:
    """pelto-status with the environment of one test: the host's data folder and a user folder."""

    def __init__(self, kit, host, tmp_path):
        self.kit = kit
        self.host = host
        self.user = tmp_path / "user"
        self.user.mkdir()
        self.lockers = []

    @property
    def environment(self):
        folder = self.kit.native_path(self.user)
        return {**self.host.environment, "LOCALAPPDATA": folder, "HOME": folder}

    def run(self, *args):
        result = self.kit.run("pelto-status", args, self.environment, unset=("LOCALAPPDATA",)
                              if not self.kit.windows else ())
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def answer(self, *args):
        """The exit code and the one line of an answer, checked for the convention's form."""
        code, out, err = self.run(*args)
        assert err == ""
        assert out.endswith("\n") and out.count("\n") == 1, out
        match = re.match(r"PELTO-(SERVICE|DISPLAY) (OK|WARNING|CRITICAL|UNKNOWN) - ", out)
        assert match and CODES[match.group(2)] == code, (code, out)
        return code, out[:-1]

    def wait_for_answer(self, code, *args):
        return wait_for(lambda: (lambda a: a[0] == code and a)(self.answer(*args)),
                        what=f"pelto-status {' '.join(args)} with {code}")[1]

    # The display's files, as a display of the configuration `name` keeps them.
    def display_folder(self, name="display"):
        if self.kit.windows:
            return self.user / "PELTO" / "webview" / name
        return self.user / ".local" / "share" / "PELTO" / "webview" / name

    def write_display_state(self, name="display", **fields):
        folder = self.display_folder(name)
        folder.mkdir(parents=True, exist_ok=True)
        state = {"pid": 4321, "started": int(time.time()) - 600, "page_shown": True,
                 "since": int(time.time()) - 500, "fault": ""}
        state.update(fields)
        (folder / "display.state").write_text(json.dumps(state))

    def lock_display(self, name="display"):
        """A process that holds display.lock as a running display does; returns its pidfile."""
        folder = self.display_folder(name)
        folder.mkdir(parents=True, exist_ok=True)
        native_pidfile, pidfile = self.host.pidfile(f"locker-{len(self.lockers)}")
        process = self.kit.start("pelto-testchild",
                                 ["lock", self.kit.native_path(folder / "display.lock"), "pidfile",
                                  native_pidfile, "sleep", "600"])
        assert process.stdout.readline().decode().strip() == "locked"
        self.host.child_pid(pidfile)
        self.lockers.append((process, pidfile))
        return pidfile

    def cleanup(self):
        for process, pidfile in self.lockers:
            # By its own pidfile: under Wine the Linux process is only the launcher.
            if process.poll() is None:
                self.kit.end_written(pidfile)
            process.wait(timeout=PATIENCE)
            process.stdout.close()
            process.stderr.close()


@pytest.fixture
def status(kit, host, tmp_path):
    status = Status(kit, host, tmp_path)
    yield status
    status.cleanup()


def test_help_and_version_answer_on_standard_output_and_anything_else_is_unknown(status):
    code, out, err = status.run("--help")
    assert (code, err) == (0, "")
    assert out.startswith("användning: pelto-status service <namn>")
    assert "pelto-status display [--config FIL]" in out
    usage = out
    code, out, err = status.run("--version")
    assert (code, err) == (0, "")
    assert re.fullmatch(r"pelto-status \d+\.\d+\.\d+ \(([0-9a-f]{12}\+?|unknown)\)\n", out), out
    for wrong in [[], ["service"], ["service", "a", "b"], ["display", "kund.json"],
                  ["display", "--config"], ["-h"], ["--help", "x"], ["tjänst", "kassa"]]:
        assert status.run(*wrong) == (3, "", usage), wrong


def test_a_service_runs_waits_and_is_gone_with_its_host(status, host):
    assert status.answer("service", "kassa") == (
        2, "PELTO-SERVICE CRITICAL - kassa: ingen pelto-service kör för posten")
    native_pidfile, pidfile = host.pidfile("child")
    host.write_table({"kassa": host.child("pidfile", native_pidfile, "sleep", "600")})
    process = host.start("kassa", "--console")
    pid = host.child_pid(pidfile)
    line = status.wait_for_answer(0, "service", "kassa")
    assert re.fullmatch(rf"PELTO-SERVICE OK - kassa: programmet kör - pid {pid}, startad "
                        r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d, 1 starter senaste timmen, senaste slut: "
                        r"inget \| starts=1;3", line), line

    # The program ended: the host waits its delay, and says when and why. Its pidfile goes aside
    # before it is ended, so that the pidfile waited for next is the next program's, however soon
    # the host starts it.
    ended = pidfile.rename(pidfile.with_name("child-ended.pid"))
    assert host.kit.end_written(ended)
    line = status.wait_for_answer(1, "service", "kassa")
    assert "kassa: värden väntar med att starta programmet till " in line
    assert re.search(r"senaste slut: exit code: 1 \d{4}-", line) or \
        re.search(r"senaste slut: signal: 9 \(SIGKILL\) \d{4}-", line), line
    pid = host.child_pid(pidfile)
    status.wait_for_answer(0, "service", "kassa")

    # A host killed without a word leaves its state behind, which proves nothing.
    host.kill(process)
    line = status.wait_for_answer(2, "service", "kassa")
    assert line.startswith("PELTO-SERVICE CRITICAL - kassa: ingen pelto-service kör för posten - "
                           f"senast: pid {pid}, ")
    assert (host.data / "logs" / "kassa.state").exists()
    assert host.alive(pidfile), "the console try-out's program outlives its host"


def test_a_program_started_more_than_three_times_in_the_hour_is_a_warning(status, host, kit):
    counter = kit.native_path(host.root / "starts")
    native_pidfile, pidfile = host.pidfile("child")
    host.write_table({"kassa": host.child("phase", counter, "exit", "3", "|", "exit", "3", "|",
                                          "exit", "3", "|", "pidfile", native_pidfile, "sleep",
                                          "600")})
    host.start("kassa", "--console")
    pid = host.child_pid(pidfile)
    line = status.wait_for_answer(1, "service", "kassa")
    assert line.startswith(f"PELTO-SERVICE WARNING - kassa: programmet kör men har startats 4 "
                           f"gånger senaste timmen - pid {pid}, ")
    assert re.search(r"senaste slut: exit code: 3 \d{4}-.* \| starts=4;3$", line), line


def test_a_state_removed_or_broken_under_a_running_host_is_unknown(status, host):
    native_pidfile, pidfile = host.pidfile("child")
    host.write_table({"kassa": host.child("pidfile", native_pidfile, "sleep", "600")})
    host.start("kassa", "--console")
    host.child_pid(pidfile)
    status.wait_for_answer(0, "service", "kassa")
    state = host.data / "logs" / "kassa.state"
    state.unlink()
    assert status.answer("service", "kassa") == (
        3, "PELTO-SERVICE UNKNOWN - kassa: tillståndet saknas: "
           + host.kit.native_path(state))
    state.write_bytes(b'{"running": tr\x00ue')
    code, line = status.answer("service", "kassa")
    assert (code, line) == (3, "PELTO-SERVICE UNKNOWN - kassa: kan inte läsa tillståndet: "
                               + host.kit.native_path(state) + ": not JSON")


def test_a_state_without_a_host_or_a_name_that_is_no_entry(status, host):
    logs = host.data / "logs"
    logs.mkdir()
    (logs / "kassa.state").write_text('{"running": true}')
    (logs / "kassa.lock").write_text("")
    assert status.answer("service", "kassa")[0] == 2
    code, line = status.answer("service", "../kassa")
    assert code == 3 and "the entry name holds a path separator" in line, line


DISPLAY_CASES = {
    "shown": ({}, 0, r"kundsidan visas sedan \S+ \S+ - pid 4321, startad "),
    "starting": ({"page_shown": False, "started": -20, "since": -20, "fault": "sidan laddas"}, 1,
                 r"kundsidan visas inte sedan \S+ \S+ \(\d+ s\), startar: sidan laddas - "),
    "recovering": ({"page_shown": False, "since": -60, "fault": "webbläsaren försvann"}, 1,
                   r"kundsidan visas inte sedan .* \(\d+ s\), återhämtar sig: webbläsaren försvann - "),
    "down for five minutes": ({"page_shown": False, "since": -301, "fault": "ingen sida"}, 2,
                              r"kundsidan har inte visats sedan .*, återhämtar sig: ingen sida"),
}


@pytest.mark.parametrize("case", DISPLAY_CASES, ids=list(DISPLAY_CASES))
def test_a_running_display_answers_by_its_state(status, case):
    fields, code, pattern = DISPLAY_CASES[case]
    now = int(time.time())
    fields = {k: now + v if k in ("started", "since") else v for k, v in fields.items()}
    status.lock_display("kund")
    status.write_display_state("kund", **fields)
    answer, line = status.answer("display", "--config", status.kit.native_path("/till/kund.json"))
    assert answer == code, line
    assert re.search(r"^PELTO-DISPLAY \w+ - kund: " + pattern, line), line


def test_a_display_stopped_or_killed_is_critical_whatever_its_state_says(status):
    assert status.answer("display") == (
        2, "PELTO-DISPLAY CRITICAL - display: ingen pelto-display kör för konfigurationen")
    status.write_display_state()
    locker = status.lock_display()
    assert status.answer("display")[0] == 0
    assert status.kit.end_written(locker)  # TerminateProcess, SIGKILL
    assert status.answer("display") == (
        2, "PELTO-DISPLAY CRITICAL - display: ingen pelto-display kör för konfigurationen")


def test_a_running_display_without_a_readable_state_is_unknown(status):
    status.lock_display()
    state = status.display_folder() / "display.state"
    code, line = status.answer("display")
    assert (code, line) == (3, "PELTO-DISPLAY UNKNOWN - display: tillståndet saknas: "
                               + status.kit.native_path(state))
    for garbage, why in [(b"", "not JSON"), (b'{"pid": 1}', "missing key started"),
                         (b"[]", "not a JSON object")]:
        state.write_bytes(garbage)
        code, line = status.answer("display")
        assert code == 3 and f"display.state: {why}" in line, line


@pytest.mark.skipif(PLATFORM != "windows", reason="a version resource is a Windows file's")
def test_each_program_carries_the_kits_version_in_its_version_resource(status, kit):
    version = re.match(r"pelto-status (\S+) ", status.run("--version")[1]).group(1)
    for program in ["pelto-service", "pelto-display", "pelto-status"]:
        out = status.host.testchild("version", kit.native_path(kit.program(program)))
        assert out.startswith(f"version: {version}.0 {version} PELTO "), (program, out)
