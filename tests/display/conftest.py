"""Fixtures for running pelto-display against folders of the test's own.

Every run gets its own user data folder (LOCALAPPDATA), working folder and, where a test needs
one, its own copy of the program, so that display.json beside the program can be written without
touching the shared build folder. No run may reach a real display unless a test asks for one:
the box of a fatal report would wait for a click that never comes.
"""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

from pelto_testing import PATIENCE

ADDRESS_PREFIX = "pelto display -> "
DEFAULT_ADDRESS = "http://127.0.0.1:8090/customer"


@pytest.fixture(autouse=True)
def no_display(monkeypatch):
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        monkeypatch.delenv(name, raising=False)


class Display:
    def __init__(self, kit, root: Path):
        self.kit = kit
        self.root = root
        self.local_app_data = root / "lad"
        self.work = root / "work"
        self.work.mkdir()
        self.program = Path(kit.program("pelto-display"))

    @property
    def log(self):
        return self.local_app_data / "PELTO" / "pelto-display.log"

    def log_text(self, log=None):
        path = log or self.log
        return path.read_bytes().decode() if path.exists() else None

    def own_copy(self):
        """Runs from here on use a copy of the program in a folder of the test's own."""
        folder = self.root / "bin"
        folder.mkdir(exist_ok=True)
        copy = folder / self.program.name
        shutil.copy2(self.program, copy)
        self.program = copy
        return folder

    def path(self, path):
        return self.kit.native_path(path)

    def start(self, *args, env=None, unset=(), no_stdio=False, closed_streams=False, **popen):
        """Starts the program in the test's working folder with LOCALAPPDATA of its own.

        no_stdio: Windows only, the program gets no standard handles at all.
        closed_streams: Linux only, standard output and error are closed, not redirected.
        """
        environment = {"LOCALAPPDATA": self.path(self.local_app_data)}
        environment.update(env or {})
        for variable in unset:
            environment.pop(variable, None)
        process_env = self.kit.environment(environment, unset)
        popen.setdefault("stdin", subprocess.DEVNULL)
        popen.setdefault("stdout", subprocess.PIPE)
        popen.setdefault("stderr", subprocess.PIPE)
        if closed_streams:
            assert not self.kit.windows
            popen["stdout"] = popen["stderr"] = None
            popen["preexec_fn"] = lambda: (os.close(1), os.close(2))
        return subprocess.Popen(self.kit.command(self.program, args, environment, unset, no_stdio),
                                env=process_env,
                                cwd=popen.pop("cwd", self.work), **popen)

    def run(self, *args, timeout=PATIENCE, **kwargs):
        process = self.start(*args, **kwargs)
        try:
            stdout, stderr = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise
        return subprocess.CompletedProcess(process.args, process.returncode, stdout or b"",
                                           stderr or b"")

    def address_of(self, result):
        """The page address that a start printed, checking the line's form.

        These runs have no desktop. On Windows the start goes on past the address to the monitor
        line and the window, which cannot be created there: that ends in its fatal report."""
        text = result.stdout.decode()
        first, _, rest = text.partition("\n")
        assert first.startswith(ADDRESS_PREFIX), text
        if self.kit.windows:
            assert rest.startswith("skärm: ") and rest.count("\n") == 1, text
            assert self.fatal_report_of_the_window(result)
            assert result.stderr.decode() == self.log_text()
        else:
            assert result.returncode == 0, result.stderr.decode()
            assert result.stderr == b""
            assert rest == "", text
        return first[len(ADDRESS_PREFIX):]

    def fatal_report_of_the_window(self, result):
        """Whether the run ended in the fatal report of a window that could not be created."""
        text = self.log_text() or ""
        return (result.returncode == 1
                and text.startswith("pelto display: kunde inte skapa fönstret: CreateWindowExW: ")
                and text.endswith(")\n") and " (os error " in text and text.count("\n") == 1)

    def fatal_message(self, result):
        """The message of a fatal report, checking exit code, standard error and the log."""
        assert result.returncode == 1
        assert result.stdout == b""
        text = result.stderr.decode()
        assert text.startswith("pelto display: ") and text.endswith("\n"), text
        assert self.log_text() == text
        return text[len("pelto display: "):-1]


@pytest.fixture
def display(kit, tmp_path):
    return Display(kit, tmp_path)
