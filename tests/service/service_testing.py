"""What the service host's black-box tests share: pelto-service in console mode against a data
folder of the test's own."""

import json
import os
import re
import shutil
from pathlib import Path

from pelto_testing import PATIENCE, TimedOut, wait_for

HOST_LINE = re.compile(r"^\[pelto-service (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\] (.*)$")


class ConsoleHost:
    """One data folder (ProgramData/PELTO) and the pelto-service processes started on it."""

    def __init__(self, kit, root: Path):
        self.kit = kit
        self.root = root
        self.program_data = root / "pd"
        self.data = self.program_data / "PELTO"
        self.data.mkdir(parents=True)
        self.processes = []
        self.pidfiles = []
        self.program = "pelto-service"

    # services.json -------------------------------------------------------------------------

    def child(self, *commands):
        """A services.json entry that runs the test child with these commands."""
        return {"exe": self.kit.native_path(self.kit.program("pelto-testchild")), "args": list(commands)}

    def write_table(self, table):
        """Writes services.json: a dict is dumped as JSON, str and bytes are written as they are."""
        if isinstance(table, dict) or isinstance(table, list):
            table = json.dumps(table)
        if isinstance(table, str):
            table = table.encode()
        (self.data / "services.json").write_bytes(table)

    def pidfile(self, name):
        """A path for a child's pidfile (in the host's view) and the same path on this machine."""
        path = self.root / f"{name}.pid"
        self.pidfiles.append(path)
        return self.kit.native_path(path), path

    # the host ------------------------------------------------------------------------------

    @property
    def environment(self):
        return {"ProgramData": self.kit.native_path(self.program_data)}

    def start(self, *args, env=None, unset=(), **popen):
        """Starts pelto-service with these arguments (console mode needs "--console" in them)."""
        environment = dict(self.environment)
        environment.update(env or {})
        pidfile = self.root / f"host-{len(self.processes)}.pid"
        # Under Wine the launcher writes the host's Windows process id, so that it can be ended.
        process = self.kit.start(self.program, args, environment, unset, pidfile=pidfile, **popen)
        process.pidfile = pidfile
        self.processes.append(process)
        return process

    def run(self, *args, env=None, unset=(), timeout=PATIENCE):
        """Runs pelto-service to its end (for the start-up cases that end by themselves)."""
        environment = dict(self.environment)
        environment.update(env or {})
        return self.kit.run(self.program, args, environment, unset, timeout=timeout)

    def own_copy(self, *tools):
        """Later starts use a copy of the host in a folder of the test's own, with copies of the
        named test tools beside it (where the host's {bin} and program lookup find them)."""
        folder = self.root / "bin"
        folder.mkdir(exist_ok=True)
        for name in ("pelto-service", *tools):
            source = Path(self.kit.program(name))
            shutil.copy2(source, folder / source.name)
        self.program = folder / Path(self.kit.program("pelto-service")).name
        return folder

    def host_pid(self, process):
        """The process id of the host itself (under Wine: its Windows process id)."""
        if not self.kit.windows:
            return process.pid
        text = wait_for(lambda: process.pidfile.exists() and process.pidfile.read_text().strip(),
                        what="the host's process id")
        return int(text)

    def kill(self, process):
        """Ends the host at once, the way a task manager or `kill -9` would."""
        if self.kit.windows:
            self.host_pid(process)  # the launcher has written it
            self.kit.end_written(process.pidfile)
            process.wait(timeout=PATIENCE)
        else:
            process.kill()
            process.wait(timeout=PATIENCE)

    def testchild(self, *commands):
        """Runs the test child once, on the kit's platform, and returns its standard output."""
        result = self.kit.run_tool("pelto-testchild", commands)
        assert result.returncode == 0, f"pelto-testchild {commands} ended with {result.returncode}: {result.stderr!r}"
        return result.stdout.decode()

    def alive(self, pidfile):
        """Whether the process whose id `pidfile` holds runs: asked by the pidfile, not by the id,
        which Windows gives to the next process, often another test's, within moments."""
        return self.kit.running_written(pidfile)

    def child_pid(self, path, name="kassa"):
        try:
            text = wait_for(lambda: path.exists() and path.read_text().strip(),
                            what=f"pidfile {path}")
        except TimedOut as error:
            raise TimedOut(f"{error}; {self.account(name)}") from error
        return int(text)

    # the log -------------------------------------------------------------------------------

    def log_path(self, name="kassa"):
        return self.data / "logs" / f"{name}.log"

    def log_bytes(self, name="kassa"):
        path = self.log_path(name)
        return path.read_bytes() if path.exists() else b""

    def log_lines(self, name="kassa"):
        return self.log_bytes(name).decode("utf-8", "replace").splitlines()

    def messages(self, name="kassa"):
        """The host's own messages, in order, without their time stamps."""
        return [m.group(2) for m in map(HOST_LINE.match, self.log_lines(name)) if m]

    def wait_for_messages(self, predicate, name="kassa", what="log messages", timeout=PATIENCE):
        try:
            return wait_for(lambda: predicate(self.messages(name)) and self.messages(name),
                            timeout=timeout, what=what)
        except TimedOut as error:
            raise TimedOut(f"{error}; {self.account(name)}") from error

    def account(self, name="kassa"):
        """What a failed wait tells besides its own question: the log as it stands and how each
        host started here has ended, with what it wrote to standard error so far (read without
        waiting: under Wine a program that outlives its host keeps the pipe open)."""
        told = [f"log {self.log_lines(name)[-8:]!r}"]
        for number, process in enumerate(self.processes):
            code = process.poll()
            if code is None:
                told.append(f"host {number} runs")
                continue
            stderr = b""
            if process.stderr and not process.stderr.closed:
                os.set_blocking(process.stderr.fileno(), False)
                stderr = process.stderr.read() or b""
            told.append(f"host {number} ended with {code}: {stderr.decode(errors='replace')!r}")
        return ", ".join(told)

    def wait_for_count(self, prefix, count, name="kassa", timeout=PATIENCE):
        """Waits until `count` host messages start with prefix; returns all messages."""
        return self.wait_for_messages(
            lambda ms: sum(m.startswith(prefix) for m in ms) >= count,
            name=name, what=f"{count} x {prefix!r}", timeout=timeout)

    def cleanup(self):
        for process in self.processes:
            if process.poll() is None:
                try:
                    self.kill(process)
                except Exception:
                    process.kill()
            process.wait(timeout=PATIENCE)
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        for path in self.pidfiles:
            if path.exists():
                self.kit.end_written(path)
