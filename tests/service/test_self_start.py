"""A host as the program of an entry: allowed for another entry's host, refused by a host started
for its own entry, which would start one more host, and so on without end."""

from pathlib import Path

import pytest

from pelto_testing import wait_for

REFUSAL = ("kunde inte starta: selfsup: the entry starts itself: this host runs as the program of "
           "a host of selfsup (PELTO_SERVICE=selfsup), and its own program would be one more "
           "host, without end")


@pytest.fixture
def host_copy(host, kit):
    """The host started by these tests: a copy of its own, which is made unrunnable at the end so
    that a chain of hosts that a wrong build starts stops growing; every process that still runs
    it is then ended by its id."""
    host.own_copy()
    copy = Path(host.program)
    yield copy
    copy.unlink()

    def all_ended():
        pids = host.testchild("instances", kit.native_path(copy)).split()[1:]
        for pid in pids:
            host.testchild("kill", pid)
        return not pids

    wait_for(all_ended, what="every process of the host's copy to end")


def test_a_host_started_by_a_host_of_its_own_entry_refuses_to_start_its_program(host, kit, host_copy):
    program = kit.native_path(host_copy)
    host.write_table({"selfsup": {"exe": "{bin}" + kit.separator() + host_copy.name,
                                  "args": ["selfsup", "--console"]}})
    host.start("selfsup", "--console")

    def starts(messages):
        return sum(m.startswith(f"startar {program} ") for m in messages)

    # A wrong build starts a third host at once: its "startar" line ends the wait as early.
    messages = host.wait_for_messages(lambda ms: REFUSAL in ms or starts(ms) >= 2, name="selfsup",
                                      what="the second host's refusal")
    assert starts(messages) == 1, messages
    # The refusal is a failed start: retried after the growing delay, and never a program.
    messages = host.wait_for_count(REFUSAL, 2, name="selfsup")
    assert messages[messages.index(REFUSAL) + 1] == "startar om om 1 s"
    assert starts(messages) == 1
    instances = host.testchild("instances", program).split()[1:]
    assert len(instances) == 2, instances


def test_a_host_may_be_the_program_of_another_entrys_host(host, kit, host_copy):
    host.write_table({"ytter": {"exe": kit.native_path(host_copy), "args": ["inre", "--console"]},
                      "inre": host.child("env", "PELTO_SERVICE", "exit", "0")})
    host.start("ytter", "--console")
    host.wait_for_count("avslutades", 1, name="inre")
    assert "env PELTO_SERVICE=inre" in host.log_lines("inre")
    assert not any("starts itself" in m for m in host.messages("inre"))
