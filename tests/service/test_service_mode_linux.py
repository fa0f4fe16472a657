"""pelto-service without --console on Linux: run by a service manager, stopped by a signal."""

import signal
import socket
import uuid

import pytest

from pelto_testing import PATIENCE, PLATFORM

pytestmark = pytest.mark.skipif(PLATFORM != "linux", reason="the Linux service manager protocol")


class NotifySocket:
    """A datagram socket in the role of the service manager's notification socket."""

    def __init__(self):
        address = f"\0pelto-test-{uuid.uuid4().hex}"
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(address)
        self.environment = {"NOTIFY_SOCKET": "@" + address[1:]}

    def receive(self):
        self.socket.settimeout(PATIENCE)
        return self.socket.recv(4096).decode()

    def pending(self):
        """The notifications that have arrived and not been received yet."""
        self.socket.settimeout(0)
        messages = []
        while True:
            try:
                messages.append(self.socket.recv(4096).decode())
            except BlockingIOError:
                return messages


@pytest.fixture
def notify_socket():
    receiver = NotifySocket()
    yield receiver
    receiver.socket.close()


@pytest.mark.parametrize("signals", [[signal.SIGTERM], [signal.SIGINT], [signal.SIGTERM, signal.SIGTERM]],
                         ids=["term", "int", "term-twice"])
def test_a_stop_signal_ends_the_child_and_then_the_host(host, notify_socket, signals):
    native_pidfile, pidfile = host.pidfile("child")
    host.write_table({"kassa": host.child("pidfile", native_pidfile, "sleep", "600")})
    process = host.start("kassa", env=notify_socket.environment)

    assert notify_socket.receive() == "READY=1"
    child_pid = host.child_pid(pidfile)
    for number in signals:
        process.send_signal(number)
    assert process.wait(timeout=PATIENCE) == 0

    assert notify_socket.pending() == ["STOPPING=1"]
    assert not host.alive(child_pid)
    messages = host.messages()
    assert messages[-1] == "stoppad"
    assert messages.count("stoppad") == 1
    assert process.stderr.read() == b""


def test_a_stop_signal_in_a_restart_delay_ends_the_host_without_stoppad(host):
    host.write_table({"kassa": host.child("exit", "3")})
    process = host.start("kassa")
    host.wait_for_messages(lambda ms: "startar om om 4 s" in ms, what="the 4 s delay")
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=PATIENCE) == 0
    messages = host.messages()
    assert messages[-1] == "startar om om 4 s"
    assert "stoppad" not in messages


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
