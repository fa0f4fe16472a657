"""Shared machinery for the black-box tests of the built programs.

The same test files run against the Linux build and, under Wine, against the Windows build.
`kit` hides the difference: it knows where the programs are (the kit's in bin/, the test tools
in test-tools/), how a path looks to them and how to start them with a given environment (Wine
takes ProgramData and LOCALAPPDATA from its registry, so Windows programs are started through the
tests' own launcher, pelto-envrun.exe). Both programs' fixtures start everything through it.

The helpers that do not depend on the kit (a private X server, a wait for a condition, a free
port) serve the benchmarks (bench/) and the demo (scripts/demo.py) as well.
"""

import contextlib
import json
import os
import re
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

PLATFORM = os.environ.get("PELTO_PLATFORM", "linux")
BUILD = Path(__file__).resolve().parent.parent / "build" / PLATFORM
BIN = Path(os.environ.get("PELTO_BIN", BUILD / "bin"))
TOOLS = Path(os.environ.get("PELTO_TOOLS", BUILD / "test-tools"))
# What the packaging tests try out: the packages that cpack made from the same build tree.
PACKAGES = Path(os.environ.get("PELTO_PACKAGES", BUILD / "packages"))
# The stand-in WebView2Loader.dll that Windows programs find on their DLL search path unless a
# test gives them another: the recording one, a make-believe runtime that works.
WEB_VIEW_LOADER = TOOLS / "webview2-recorder"

# Generous bound for anything that waits for the real programs: a slow machine must not fail a test.
PATIENCE = 60.0


class TimedOut(AssertionError):
    """A wait that ran out: a failed assertion in a test, a failure to report elsewhere."""


# What a predicate meets when it looks before the awaited thing is all there: a file not made
# yet (or renamed away for a moment, as a log is at its rotation), a list or record without the
# entry yet, a text or JSON line read while its writer is half-way through it. Each is "not yet".
NOT_YET = (FileNotFoundError, IndexError, KeyError, json.JSONDecodeError, UnicodeDecodeError)


def wait_for(predicate, timeout=PATIENCE, interval=0.05, what="condition"):
    """Polls predicate until it returns a true value, which is returned. An exception of NOT_YET
    counts as a false value; should it be the last word when the wait runs out, it is told with
    the time-out, so that a predicate that can never be answered still fails, naming why."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value, not_yet = predicate(), None
        except NOT_YET as error:
            value, not_yet = None, error
        if value:
            return value
        if time.monotonic() > deadline:
            told = f" (last: {not_yet!r})" if not_yet is not None else ""
            raise TimedOut(f"timed out after {timeout} s waiting for {what}{told}") from not_yet
        time.sleep(interval)


def send_until(send, seen, what, interval=1):
    """Sends an input (keys, a tap, a close key) again and again until its effect shows: right
    after a load an engine may not take input yet, and a loaded machine may lose a key. `seen` is
    asked before each send, so that nothing is sent once the effect is there."""
    def taken():
        if seen():
            return True
        send()
        return False
    return wait_for(taken, what=what, interval=interval)


def unwind_on_sigterm():
    """Lets SIGTERM end a script as Ctrl-C does, by an exception, so that its with-blocks and
    finally clauses end the X servers and programs it started (left alone, SIGTERM ends the
    script at once and they outlive it)."""
    signal.signal(signal.SIGTERM, lambda number, _frame: sys.exit(128 + number))


def free_port(preferred=0):
    """A port on 127.0.0.1 that nothing listens on now: `preferred` when it is free, else any."""
    for port in dict.fromkeys((preferred, 0)):
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                continue
            return probe.getsockname()[1]
    raise OSError("no free port on 127.0.0.1")


def screenshot(path, server):
    """A picture of the whole X screen `server`, for looking at by hand."""
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["import", "-display", server, "-window", "root", str(path)], check=True,
                   timeout=PATIENCE)
    assert Path(path).stat().st_size > 0


class Kit:
    def __init__(self, platform):
        self.platform = platform
        self.windows = platform == "windows"

    def program(self, name):
        """Path of a built program (the kit's or a test tool) on this machine."""
        file_name = name + ".exe" if self.windows else name
        return str(TOOLS / file_name if (TOOLS / file_name).exists() else BIN / file_name)

    def native_path(self, path):
        """A path of this machine as the program under test sees it."""
        path = str(path)
        if self.windows:
            return "Z:" + path.replace("/", "\\")
        return path

    def separator(self):
        return "\\" if self.windows else "/"

    def command(self, program, args=(), env=None, unset=(), no_stdio=False, pidfile=None,
                prefix=()):
        """Command line that starts `program` (a built program's name, or a path) with `args`.

        env: variables to set for the program; unset: names to remove from its environment;
        no_stdio (Windows): no standard handles at all; pidfile (Windows): where the launcher
        writes the program's Windows process id; prefix (Linux): a program that runs it, with
        its arguments (`nice -n 19`, `setpriv` to another user), which must exec it in place.
        """
        env = env or {}
        path = str(program) if isinstance(program, Path) else self.program(program)
        if not self.windows:
            return [*prefix, path, *args]
        assert not prefix, "a prefix is for Linux programs"
        launcher = ["wine", self.program("pelto-envrun")]
        if no_stdio:
            launcher.append("--no-stdio")
        if pidfile is not None:
            launcher += ["--pidfile", self.native_path(pidfile)]
        for variable in unset:
            launcher += ["-u", variable]
        launcher += [f"{key}={value}" for key, value in env.items()]
        return [*launcher, "--", self.native_path(path), *args]

    def environment(self, env=None, unset=()):
        """Environment of the process that `command` starts."""
        result = dict(os.environ)
        if self.windows:
            # pelto-display imports WebView2Loader.dll at load time, and Wine adds WINEPATH to
            # the PATH of its programs; a test that wants another loader, or none, sets PATH.
            result.setdefault("WINEPATH", self.native_path(WEB_VIEW_LOADER))
        else:
            result.update(env or {})
            for variable in unset:
                result.pop(variable, None)
        return result

    def start(self, name, args=(), env=None, unset=(), no_stdio=False, pidfile=None, prefix=(),
              **popen):
        popen.setdefault("stdin", subprocess.DEVNULL)
        popen.setdefault("stdout", subprocess.PIPE)
        popen.setdefault("stderr", subprocess.PIPE)
        return subprocess.Popen(
            self.command(name, args, env, unset, no_stdio, pidfile, prefix),
            env=self.environment(env, unset),
            **popen,
        )

    def end_written(self, pidfile):
        """Ends at once (TerminateProcess, SIGKILL) the process whose id `pidfile` holds, unless
        it has ended: its id may be another test's process by now. True when it was ended."""
        return self.run_tool("pelto-testchild", ["end", self.native_path(pidfile)]).stdout == b"ended\n"

    def running_written(self, pidfile):
        """Whether the process whose id `pidfile` holds runs (not a later one with its id)."""
        return self.run_tool("pelto-testchild", ["running", self.native_path(pidfile)]).stdout == b"running\n"

    def run_tool(self, name, args=(), **kwargs):
        """Runs one of the test tools (pelto-testchild, pelto-servicectl, pelto-wininfo) to its
        end. None of them ends with exit code 1 by itself unless told to: its own failures end
        with another code and say why. Under Wine a program now and then ends with 1 and no
        output at all before it has done anything (seen with each of them, loaded or not, also
        a query that then failed a CI run): such a run is started again, up to three times."""
        for _ in range(3):
            result = self.run(name, args, **kwargs)
            if not (self.windows and result.returncode == 1 and not result.stdout
                    and not result.stderr):
                break
        return result

    def run(self, name, args=(), env=None, unset=(), timeout=PATIENCE, no_stdio=False, **popen):
        popen.setdefault("stdin", subprocess.DEVNULL)
        popen.setdefault("capture_output", True)
        if "stdout" in popen or "stderr" in popen:
            popen.pop("capture_output")
        result = subprocess.run(
            self.command(name, args, env, unset, no_stdio),
            env=self.environment(env, unset),
            timeout=timeout,
            **popen,
        )
        if isinstance(result.stderr, bytes):
            result.stderr = programs_own(result.stderr)
        return result


# A line that Wine itself writes into a program's standard error, not the program: seen when a
# display ended under load ("wine client error:25c: sendmsg: Socket operation on non-socket").
WINE_OWN_LINE = re.compile(rb"^wine client error:.*(\n|$)", re.M)


def programs_own(stderr: bytes) -> bytes:
    """What a program wrote to its standard error, without Wine's own lines among it."""
    return WINE_OWN_LINE.sub(b"", stderr)


def wine_tool(*args):
    """Runs a Wine tool (sc, reg, msiexec) to its end and returns what it did. Under load Wine's
    launcher now and then fails to start the tool at all ("ShellExecuteEx failed: Internal
    error"): nothing of the tool ran then, so it is started again."""
    for _ in range(3):
        result = subprocess.run(["wine", *args], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=PATIENCE)
        if b"ShellExecuteEx failed" not in result.stdout:
            break
    return result


def start_x_server(size="1280x1024", **popen):
    """Starts a private X server (Xvfb) on the first free display number, which the server
    reports itself; returns the process and its DISPLAY value. `popen` goes to subprocess.Popen
    (an environment, a session of its own)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp",
         # Without a client the server would reset, the pointer going back to the middle.
         "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, **popen)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise OSError("Xvfb did not start")
    return server, ":" + number


@contextlib.contextmanager
def x_server(size="1280x1024"):
    """A private X server for the time of the block; yields its DISPLAY value."""
    server, name = start_x_server(size)
    try:
        yield name
    finally:
        server.terminate()
        server.wait(timeout=30)
