"""pelto-service as a Windows service under Wine's service control manager.

Each test registers its own service (own service name, own entry name) with `sc create`, so
that the tests can run side by side in the test run's Wine prefix; the entries share that
prefix's services.json, which the tests change under a lock.
"""

import fcntl
import json
import os
import re
import shutil
import subprocess
import time
import uuid
from pathlib import Path

import pytest

from pelto_testing import PATIENCE, PLATFORM, WEB_VIEW_LOADER, wait_for, wine_tool

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="the Windows service control manager")

HOST_LINE = re.compile(r"^\[pelto-service \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] (.*)$")
STOPPED, RUNNING = 1, 4
ROTATION_THRESHOLD = 10485760


def prefix():
    return Path(os.environ["WINEPREFIX"])


class ServiceTable:
    """The services.json of the data folder that services see, shared by the tests in the prefix."""

    def __init__(self, data: Path):
        self.data = data
        self.path = data / "services.json"
        self.lock = prefix() / "pelto-service-mode-tests.lock"

    def change(self, edit):
        self.data.mkdir(parents=True, exist_ok=True)
        with open(self.lock, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            table = json.loads(self.path.read_text()) if self.path.exists() else {}
            edit(table)
            temporary = self.path.with_name(f"services.json.{os.getpid()}.tmp")
            temporary.write_text(json.dumps(table))
            os.replace(temporary, self.path)


class Service:
    """One service registered with `sc create`, whose command line is the host and an entry name."""

    def __init__(self, kit, data: Path, tag: str, entry_name=None):
        suffix = uuid.uuid4().hex[:8]
        self.kit = kit
        self.data = data
        self.entry = entry_name or f"sm-{tag}-{suffix}"
        self.name = f"pelto-sm-{tag}-{suffix}"
        program = kit.native_path(kit.program("pelto-service"))
        result = wine_tool("sc", "create", self.name, "binPath=", f'"{program}" {self.entry}')
        assert result.returncode == 0, result

    def start(self, *arguments):
        result = wine_tool("sc", "start", self.name, *arguments)
        assert result.returncode == 0, result

    def start_stopping_at_once(self):
        """Starts a service that reports itself stopped as soon as it runs. When it does so
        before Wine's `sc start` has its answer, under load, that `sc` ends with 1 and says
        nothing; the state the service reported is what the test then checks."""
        result = wine_tool("sc", "start", self.name)
        assert result.returncode in (0, 1) and not result.stderr, result

    def stop(self):
        result = wine_tool("sc", "stop", self.name)
        assert result.returncode == 0, result

    def servicectl(self, *arguments):
        result = self.kit.run_tool("pelto-servicectl", arguments)
        assert result.returncode == 0, result
        return result.stdout.decode().splitlines()

    @staticmethod
    def parse_status(line):
        return {key: int(value) for key, value in (field.split("=") for field in line.split())}

    def status(self):
        """Every field of the service's status, with its process id, as a dict of numbers."""
        return self.parse_status(self.servicectl("query", self.name)[0])

    def control(self, code):
        """Sends a control code; returns the answer and the status that follows."""
        answer, status = self.servicectl("control", self.name, str(code))
        return int(answer.split(": ")[1]), self.parse_status(status)

    def wait_for_state(self, state):
        return wait_for(lambda: (s := self.status())["state"] == state and s,
                        what=f"{self.name} in state {state}")

    def delete(self):
        if self.status()["state"] != STOPPED:
            wine_tool("sc", "stop", self.name)
            self.wait_for_state(STOPPED)
        wine_tool("sc", "delete", self.name)

    # the host log --------------------------------------------------------------------------

    def log_path(self, suffix=".log"):
        return self.data / "logs" / (self.entry + suffix)

    def messages(self):
        path = self.log_path()
        lines = path.read_bytes().decode("utf-8", "replace").splitlines() if path.exists() else []
        return [m.group(1) for m in map(HOST_LINE.match, lines) if m]

    def wait_for_message(self, message):
        return wait_for(lambda: message in self.messages() and self.messages(),
                        what=f"{message!r} in the log of {self.entry}")


def find_service_data(kit):
    """The data folder as services see it: Wine builds a service's environment itself, so the
    ProgramData of a service need not be the one of programs started from a prompt. A probe
    service without an entry writes its log there."""
    drive = prefix() / "drive_c"
    probe = Service(kit, None, "probe")
    try:
        probe.start()
        found = wait_for(
            lambda: next((folder for folder in [drive / "ProgramData" / "PELTO",
                                                *sorted((drive / "users").glob("*/PELTO"))]
                          if (folder / "logs" / f"{probe.entry}.log").exists()), None),
            what="the probe service's log")
    finally:
        probe.delete()
    (found / "logs" / f"{probe.entry}.log").unlink()
    return found


@pytest.fixture(scope="module")
def service_data(kit):
    return find_service_data(kit)


class Services:
    """Registers services for one test and removes them, their entries and children afterwards."""

    def __init__(self, kit, data, tmp_path):
        self.kit = kit
        self.table = ServiceTable(data)
        self.data = data
        self.tmp_path = tmp_path
        self.services = []
        self.pidfiles = []

    def register(self, tag, entry=None, entry_name=None):
        service = Service(self.kit, self.data, tag, entry_name)
        self.services.append(service)
        if entry is not None:
            self.table.change(lambda table: table.__setitem__(service.entry, entry))
        return service

    def child(self, *commands):
        return {"exe": self.kit.native_path(self.kit.program("pelto-testchild")), "args": list(commands)}

    def pidfile(self, name):
        path = self.tmp_path / f"{name}.pid"
        self.pidfiles.append(path)
        return self.kit.native_path(path), path

    def pin(self, pid, name):
        """A pidfile of the test's own for `pid`, a process that runs now (see `alive`)."""
        path = self.tmp_path / f"{name}.pinned.pid"
        path.write_text(f"{pid}\n")
        return path

    def alive(self, pidfile):
        """By its pidfile, not its id: Windows gives an ended process's id to the next one, often
        another test's, within moments."""
        return self.kit.running_written(pidfile)

    def cleanup(self):
        try:
            for service in self.services:
                service.delete()
                self.table.change(lambda table: table.pop(service.entry, None))
        finally:
            # Also when a service could not be stopped: its programs are ended by their ids.
            for path in self.pidfiles:
                if path.exists():
                    self.kit.end_written(path)


@pytest.fixture
def services(kit, service_data, tmp_path):
    registry = Services(kit, service_data, tmp_path)
    yield registry
    registry.cleanup()


def wait_for_pid(path):
    return int(wait_for(lambda: path.exists() and path.read_text().strip(), what=f"pidfile {path}"))


@pytest.mark.parametrize("arguments", [["kassa"], ["--help"], ["kassa", "--CONSOLE"]],
                         ids=["entry", "help", "console-in-capitals"])
def test_started_from_a_prompt_the_dispatcher_is_refused(kit, service_data, tmp_path, arguments):
    # service_data has run a service in the prefix: until one has run, Wine's dispatcher waits
    # some 10 s before it refuses.
    result = kit.run("pelto-service", arguments, {"ProgramData": kit.native_path(tmp_path)})
    assert result.returncode == 1
    assert result.stderr.decode() == (
        f"{arguments[0]}: kan inte starta som tjänst (IO error in winapi call)"
        " - registrera med sc.exe, eller prova med --console\n")
    assert result.stdout == b""
    assert not (tmp_path / "PELTO").exists()


def test_start_runs_the_child_and_stop_ends_child_and_host(services):
    native_pidfile, pidfile = services.pidfile("child")
    service = services.register("run", services.child("pidfile", native_pidfile, "sleep", "600"))
    # Start arguments are the service manager's business: another entry name and --console
    # among them change nothing.
    service.start("sm-not-this-entry", "--console")

    wait_for_pid(pidfile)
    status = service.status()
    host_pid = status.pop("pid")
    assert status == {"state": RUNNING, "accepted": 5, "win32_exit": 0, "specific_exit": 0,
                      "checkpoint": 0, "wait_hint": 5000}
    host = services.pin(host_pid, "host")
    assert services.alive(host)
    messages = service.wait_for_message(
        f"startar {services.kit.native_path(services.kit.program('pelto-testchild'))} "
        f"pidfile {native_pidfile} sleep 600")

    # An interrogation is answered and changes nothing.
    answer, after = service.control(4)
    assert answer == 0
    assert after == dict(status, pid=host_pid)
    assert services.alive(pidfile)
    assert service.messages() == messages

    stop_requested = time.monotonic()
    service.stop()
    stopped = service.wait_for_state(STOPPED)
    print(f"stop to STOPPED: {time.monotonic() - stop_requested:.2f} s")
    assert (stopped["win32_exit"], stopped["specific_exit"], stopped["accepted"]) == (0, 0, 0)
    wait_for(lambda: not services.alive(host), what="the host process to end")
    assert not services.alive(pidfile)
    assert service.messages() == messages + ["stoppad"]
    assert not (services.data / "logs" / "sm-not-this-entry.log").exists()


def test_stop_in_a_delay_and_a_second_start(services):
    service = services.register("delay", services.child("exit", "3"))
    service.start()
    service.wait_for_message("startar om om 4 s")
    service.stop()
    stopped = service.wait_for_state(STOPPED)
    assert (stopped["win32_exit"], stopped["specific_exit"]) == (0, 0)
    messages = service.messages()
    # A loaded Wine may take longer than the 4 s to deliver the stop: then it meets a later delay.
    assert re.fullmatch(r"startar om om \d+ s", messages[-1]), messages
    assert "stoppad" not in messages

    # A new host process: it rotates the large log and begins again at 1 s.
    with open(service.log_path(), "ab") as log:
        log.write(b"x" * (ROTATION_THRESHOLD + 1))
    old_size = service.log_path().stat().st_size
    service.start()
    # The old log holds "startar om om 1 s" too: first the rotation, then the new log's line.
    wait_for(lambda: service.log_path(".log.old").stat().st_size == old_size, what="the log rotated")
    service.wait_for_message("startar om om 1 s")
    assert service.messages()[1:3] == ["avslutades: exit code: 3", "startar om om 1 s"]
    service.stop()
    service.wait_for_state(STOPPED)


def test_without_its_log_the_service_stops_with_an_exit_code_and_no_child(services):
    native_pidfile, pidfile = services.pidfile("child")
    service = services.register("nolog", services.child("pidfile", native_pidfile, "sleep", "600"))
    service.log_path().mkdir(parents=True)  # a folder where the log file should be
    try:
        service.start_stopping_at_once()
        stopped = service.wait_for_state(STOPPED)
        assert (stopped["win32_exit"], stopped["specific_exit"]) == (1066, 101)
        assert not pidfile.exists()
    finally:
        service.log_path().rmdir()


def batch_file(services, name, lines):
    path = services.tmp_path / name
    path.write_bytes("\r\n".join(lines).encode() + b"\r\n")
    return services.kit.native_path(path)


def start_wrapped_server(services, tag):
    """Starts a service whose batch file's cmd.exe waits for the till server it starts, as a
    wrapper does; returns the service, the server's pidfile and the server's process id."""
    native_pidfile, pidfile = services.pidfile(tag)
    testchild = services.kit.native_path(services.kit.program("pelto-testchild"))
    wrapper = batch_file(services, f"{tag}.bat", [f'@"{testchild}" pidfile "{native_pidfile}" sleep 600'])
    service = services.register(tag, {"exe": wrapper})
    service.start()
    return service, pidfile, wait_for_pid(pidfile)


def test_a_stop_ends_the_programs_the_child_started(services):
    service, pidfile, _ = start_wrapped_server(services, "tree")
    service.stop()
    service.wait_for_state(STOPPED)
    assert service.messages()[-1] == "stoppad"
    wait_for(lambda: not services.alive(pidfile), what="the wrapped program to end")


def ends_with_its_program_and_starts_clean(services, service, pidfile, host, server_pid):
    """The host ended without a stop of its own: its program went with it, and a new start runs
    one new host and one new program (Wine's manager still shows the dead host as running, and
    takes the start all the same)."""
    host_pid = int(host.read_text())
    wait_for(lambda: not services.alive(host), what="the host to end")
    wait_for(lambda: not services.alive(pidfile), what="the program to end with its host")
    pidfile.unlink()
    service.start()
    new_server = wait_for_pid(pidfile)
    assert service.status()["pid"] not in (0, host_pid)
    assert new_server != server_pid and services.alive(pidfile)


def test_a_host_that_dies_takes_its_program_tree_with_it(services):
    # Killed from outside, as a crash, Task Manager or the manager's kill at shutdown ends it: the
    # batch file's cmd.exe and the till server it waits for end too, and nothing runs unwatched.
    service, pidfile, server_pid = start_wrapped_server(services, "dies")
    host_pid = service.status()["pid"]
    host = services.pin(host_pid, "host")
    assert services.kit.end_written(host)
    ends_with_its_program_and_starts_clean(services, service, pidfile, host, server_pid)
    assert "stoppad" not in service.messages()


def test_two_stops_in_a_row_leave_no_program_running(services):
    # Wine's manager ends a service that gets a second stop while it still reports RUNNING: the
    # host ends without "stoppad", and its program must go with it all the same.
    service, pidfile, server_pid = start_wrapped_server(services, "twostops")
    host = services.pin(service.status()["pid"], "host")
    stops = [subprocess.Popen(["wine", "sc", "stop", service.name], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(2)]
    for stop in stops:
        stop.wait(timeout=PATIENCE)
    if service.status()["state"] == STOPPED:
        # The host saw the stop before the manager ended it: the ordinary stop.
        assert service.messages()[-1] == "stoppad"
        wait_for(lambda: not services.alive(pidfile), what="the program to end")
    else:
        ends_with_its_program_and_starts_clean(services, service, pidfile, host, server_pid)


def test_what_a_child_left_behind_when_it_ended_by_itself_stays(services):
    # The first run starts a program in the background and ends; the second runs until the stop.
    native_pidfile, pidfile = services.pidfile("leftover")
    marker = services.kit.native_path(services.tmp_path / "first-run-done")
    testchild = services.kit.native_path(services.kit.program("pelto-testchild"))
    wrapper = batch_file(services, "leaves.bat", [
        "@echo off",
        f'if exist "{marker}" goto second',
        f'echo done> "{marker}"',
        f'start "" /b "{testchild}" pidfile "{native_pidfile}" sleep 600',
        "exit /b 3",
        ":second",
        f'"{testchild}" sleep 600',
    ])
    service = services.register("leftover", {"exe": wrapper})
    service.start()
    wait_for_pid(pidfile)
    wait_for(lambda: sum(m.startswith("startar " + wrapper) for m in service.messages()) >= 2,
             what="the second run")
    service.stop()
    service.wait_for_state(STOPPED)
    assert service.messages()[-1] == "stoppad"
    assert services.alive(pidfile)


def test_a_device_name_as_entry_name_stops_the_service_with_an_exit_code(services):
    service = services.register("device", entry_name="COM1")
    service.start_stopping_at_once()
    stopped = service.wait_for_state(STOPPED)
    assert (stopped["win32_exit"], stopped["specific_exit"]) == (1066, 101)


def test_a_display_started_by_a_service_ends_its_fatal_report_without_a_box(services):
    # A service's children run on a window station nobody sees (Wine's
    # __wineservice_winstation, session 0 on Windows): a box there would wait for ever, and the
    # host would never see its program end.
    kit = services.kit
    folder = services.tmp_path / "display"
    folder.mkdir()
    shutil.copy2(kit.program("pelto-display"), folder)
    # The service's environment has no search path of the tests: the loader goes beside it.
    shutil.copy2(WEB_VIEW_LOADER / "WebView2Loader.dll", folder)
    service = services.register(
        "display", {"exe": kit.native_path(folder / "pelto-display.exe"), "args": ["--config"]})
    service.start()
    service.wait_for_message("avslutades: exit code: 1")
    # The report itself went on as before: its line on standard error, which is the host log.
    lines = service.log_path().read_bytes().decode().splitlines()
    assert lines[1] == "pelto display: --config kräver en sökväg", lines
    assert HOST_LINE.match(lines[2]).group(1) == "avslutades: exit code: 1", lines


def pelto_status(services, *args):
    """pelto-status as a technician runs it, with the data folder that services see."""
    result = services.kit.run("pelto-status", args,
                              {"ProgramData": services.kit.native_path(services.data.parent)})
    return result.returncode, result.stdout.decode()


def test_a_log_held_at_the_start_is_waited_for_and_the_program_runs_once_it_is_free(services):
    # A backup or a virus scanner has the log open sharing nothing when the service starts.
    native_pidfile, pidfile = services.pidfile("child")
    service = services.register("held", services.child("pidfile", native_pidfile, "sleep", "600"))
    service.log_path().parent.mkdir(parents=True, exist_ok=True)
    holder = services.kit.start("pelto-testchild",
                                ["hold", services.kit.native_path(service.log_path()), "sleep", "8"])
    try:
        assert holder.stdout.readline() == b"held\n"
        service.start()
        code, line = wait_for(lambda: (a := pelto_status(services, "service", service.entry))[0] == 1
                              and a, what="the host waiting for its log")
        assert "värden väntar med att starta programmet till " in line
        assert re.search(rf"\(kan inte öppna loggfil .*\\{service.entry}\.log: .*\(os error 32\)\)",
                         line), line
        assert service.status()["state"] == RUNNING
        # Held 8 s; the growing delay tries again after 1, 2, 4 and 8 s.
        wait_for_pid(pidfile)
        assert holder.wait(timeout=PATIENCE) == 0
        assert service.wait_for_message("startar " + services.kit.native_path(
            services.kit.program("pelto-testchild")) + f" pidfile {native_pidfile} sleep 600")
        assert pelto_status(services, "service", service.entry)[0] == 0
    finally:
        holder.kill()
        holder.wait(timeout=PATIENCE)
        holder.stdout.close()
        holder.stderr.close()
    service.stop()
    service.wait_for_state(STOPPED)
    code, line = pelto_status(services, "service", service.entry)
    assert code == 2 and "ingen pelto-service kör för posten" in line, line


def test_a_host_ended_by_terminate_process_leaves_no_running_status(services):
    native_pidfile, pidfile = services.pidfile("child")
    service = services.register("killed", services.child("pidfile", native_pidfile, "sleep", "600"))
    service.start()
    wait_for_pid(pidfile)
    assert wait_for(lambda: pelto_status(services, "service", service.entry)[0] == 0,
                    what="a running status")
    assert services.kit.end_written(services.pin(service.status()["pid"], "host"))
    code, line = wait_for(lambda: (a := pelto_status(services, "service", service.entry))[0] == 2
                          and a, what="the status of a host that is gone")
    assert "ingen pelto-service kör för posten - senast: pid " in line
    # Wine's manager still shows the dead host as running, and takes a new start all the same.
    pidfile.unlink()
    service.start()
    wait_for_pid(pidfile)
    assert wait_for(lambda: pelto_status(services, "service", service.entry)[0] == 0,
                    what="the new host's running status")
