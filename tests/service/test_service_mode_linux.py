"""pelto-service without --console on Linux: run by a service manager, stopped by a signal."""

import os
import signal
import socket
import struct
import tempfile
import uuid
from pathlib import Path

import pytest

from pelto_testing import PATIENCE, PLATFORM, wait_for

pytestmark = pytest.mark.skipif(PLATFORM != "linux", reason="the Linux service manager protocol")


class NotifySocket:
    """A datagram socket in the role of the service manager's notification socket, at an abstract
    name or at a path. Like the manager it asks for the sender's credentials, so that it can tell
    which process each notice came from."""

    def __init__(self, kind):
        self.folder = tempfile.TemporaryDirectory(prefix="pelto-notify-")
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_PASSCRED, 1)
        if kind == "abstract":
            self.address = f"\0pelto-test-{uuid.uuid4().hex}"
            self.environment = {"NOTIFY_SOCKET": "@" + self.address[1:]}
        else:
            self.address = str(Path(self.folder.name) / "notify")
            self.environment = {"NOTIFY_SOCKET": self.address}
        self.socket.bind(self.address)
        self.senders = []  # the process id that sent each notice received

    def _receive_one(self):
        data, ancillary, _, _ = self.socket.recvmsg(4096, socket.CMSG_SPACE(struct.calcsize("3i")))
        for level, kind, value in ancillary:
            if level == socket.SOL_SOCKET and kind == socket.SCM_CREDENTIALS:
                self.senders.append(struct.unpack("3i", value)[0])
        return data.decode()

    def receive(self):
        self.socket.settimeout(PATIENCE)
        return self._receive_one()

    def pending(self):
        """The notifications that have arrived and not been received yet."""
        self.socket.settimeout(0)
        messages = []
        while True:
            try:
                messages.append(self._receive_one())
            except BlockingIOError:
                return messages

    def fill(self):
        """Fills the socket's queue, as a manager that has stopped reading would leave it."""
        sender = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        sender.setblocking(False)
        try:
            while True:
                sender.sendto(b"X_FILLER=1", self.address)
        except BlockingIOError:
            pass
        finally:
            sender.close()

    def close(self):
        self.socket.close()
        self.folder.cleanup()


@pytest.fixture(params=["abstract", "path"])
def notify_socket(request):
    receiver = NotifySocket(request.param)
    yield receiver
    receiver.close()


@pytest.mark.parametrize("signals", [[signal.SIGTERM], [signal.SIGINT], [signal.SIGTERM, signal.SIGTERM]],
                         ids=["term", "int", "term-twice"])
def test_a_stop_signal_ends_the_child_and_then_the_host(host, notify_socket, signals):
    native_pidfile, pidfile = host.pidfile("child")
    host.write_table({"kassa": host.child("env", "NOTIFY_SOCKET", "pidfile", native_pidfile, "sleep", "600")})
    process = host.start("kassa", env=notify_socket.environment)

    assert notify_socket.receive() == "READY=1"
    host.child_pid(pidfile)
    for number in signals:
        process.send_signal(number)
    assert process.wait(timeout=PATIENCE) == 0

    assert notify_socket.pending() == ["STOPPING=1"]
    # The manager takes notices from the process it started only.
    assert notify_socket.senders == [process.pid, process.pid]
    assert not host.alive(pidfile)
    messages = host.messages()
    assert messages[-1] == "stoppad"
    assert messages.count("stoppad") == 1
    # Nor could the program have spoken to the manager in the host's name.
    assert "env NOTIFY_SOCKET unset" in host.log_lines()
    assert process.stderr.read() == b""


# NOTIFY_SOCKET values that reach no manager, and the reason the host gives for the first notice.
TOO_LONG = "/" + "n" * 200
UNREACHABLE_MANAGERS = {
    "longer-than-an-address":
        (TOO_LONG, f"NOTIFY_SOCKET {TOO_LONG}: adressen är 202 byte, högst 108 får plats"),
    "relative-path":
        ("run/notify", "NOTIFY_SOCKET run/notify: varken en sökväg (/...) eller ett abstrakt namn (@...)"),
    "no-such-path": ("/nonexistent/pelto/notify", "No such file or directory (os error 2)"),
    "abstract-name-nobody-holds": (f"@pelto-test-{uuid.uuid4().hex}", "Connection refused (os error 111)"),
}


def serves_and_stops(host, environment):
    """Starts the host on an entry whose child runs until the stop, stops it with SIGTERM as the
    manager would, checks that both ended properly and returns what the host wrote on standard
    error."""
    native_pidfile, pidfile = host.pidfile("child")
    host.write_table({"kassa": host.child("pidfile", native_pidfile, "sleep", "600")})
    process = host.start("kassa", env=environment)
    host.child_pid(pidfile)
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=PATIENCE) == 0
    assert not host.alive(pidfile)
    assert host.messages()[-1] == "stoppad"
    return process.stderr.read().decode()


@pytest.mark.parametrize("variable, reason", UNREACHABLE_MANAGERS.values(), ids=UNREACHABLE_MANAGERS.keys())
def test_a_manager_out_of_reach_is_reported_once_and_the_host_still_serves(host, variable, reason):
    error = serves_and_stops(host, {"NOTIFY_SOCKET": variable})
    assert error == f"pelto-service: kan inte skicka READY=1 till tjänsthanteraren: {reason}\n"


def test_a_manager_that_reads_no_more_does_not_hold_the_host_up(host, notify_socket):
    # A full queue makes a blocking send wait for ever: the child would never start.
    notify_socket.fill()
    error = serves_and_stops(host, notify_socket.environment)
    assert error == ("pelto-service: kan inte skicka READY=1 till tjänsthanteraren: "
                     "Resource temporarily unavailable (os error 11)\n")


def test_a_stop_signal_in_a_restart_delay_ends_the_host_without_stoppad(host):
    host.write_table({"kassa": host.child("exit", "3")})
    process = host.start("kassa")
    host.wait_for_messages(lambda ms: "startar om om 4 s" in ms, what="the 4 s delay")
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=PATIENCE) == 0
    messages = host.messages()
    assert messages[-1] == "startar om om 4 s"
    assert "stoppad" not in messages


def test_a_table_that_is_a_fifo_does_not_keep_a_stop_waiting(host):
    # Opening a FIFO for reading waits for a writer; the host must still hear the stop.
    os.mkfifo(host.data / "services.json")
    process = host.start("kassa")
    host.wait_for_count("kunde inte starta", 1)
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=PATIENCE) == 0


@pytest.mark.parametrize("obstacle", ["fifo", "device"])
def test_a_log_that_is_no_regular_file_ends_the_host_with_101(host, obstacle):
    host.write_table({"kassa": host.child("exit", "0")})
    host.log_path().parent.mkdir(parents=True)
    if obstacle == "fifo":
        os.mkfifo(host.log_path())
    else:
        host.log_path().symlink_to("/dev/null")
    process = host.start("kassa")
    assert process.wait(timeout=PATIENCE) == 101
    # A FIFO without a reader the system refuses itself, before the host could.
    reason = "No such device or address (os error 6)" if obstacle == "fifo" else "not a regular file"
    assert process.stderr.read().decode().endswith(f"kassa.log: {reason}\n")


def test_without_its_log_the_host_ends_with_101_and_starts_no_child(host):
    native_pidfile, pidfile = host.pidfile("child")
    host.write_table({"kassa": host.child("pidfile", native_pidfile, "sleep", "600")})
    host.log_path().mkdir(parents=True)  # a folder where the log file should be
    process = host.start("kassa")
    assert process.wait(timeout=PATIENCE) == 101
    error = process.stderr.read().decode()
    assert error.startswith("pelto-service: kan inte öppna loggfil ")
    assert "(os error 21)" in error
    assert not pidfile.exists()


def test_a_stop_ends_the_whole_process_group_of_a_wrapped_program(host, kit):
    # A shell that stays as the parent of the program it starts, as a launcher does.
    native_pidfile, pidfile = host.pidfile("server")
    server = f"{kit.program('pelto-testchild')} pidfile {native_pidfile} sleep 600"
    host.write_table({"kassa": {"exe": "/bin/sh", "args": ["-c", f"{server}; exit 0"]}})
    process = host.start("kassa")
    host.child_pid(pidfile)
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=PATIENCE) == 0
    assert host.messages()[-1] == "stoppad"
    wait_for(lambda: not host.alive(pidfile), what="the wrapped program to end")


def test_a_child_that_ended_by_itself_leaves_its_leftovers_to_themselves(host, kit):
    # The first run leaves a program behind and ends; the second runs until the stop.
    native_pidfile, pidfile = host.pidfile("leftover")
    marker = host.root / "first-run-done"
    testchild = kit.program("pelto-testchild")
    script = (f"if [ -e {marker} ]; then exec {testchild} sleep 600; fi; touch {marker}; "
              f"{testchild} pidfile {native_pidfile} sleep 600 & exit 3")
    host.write_table({"kassa": {"exe": "/bin/sh", "args": ["-c", script]}})
    process = host.start("kassa")
    host.child_pid(pidfile)
    host.wait_for_count("startar /bin/sh", 2)
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=PATIENCE) == 0
    assert host.messages()[-1] == "stoppad"
    assert host.alive(pidfile)


def test_blocked_stop_signals_inherited_from_the_parent_still_stop_the_service(host):
    host.write_table({"kassa": host.child("sleep", "600")})
    process = host.start(
        "kassa", preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT}))
    host.wait_for_count("startar ", 1)
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=PATIENCE) == 0
    assert host.messages()[-1] == "stoppad"
