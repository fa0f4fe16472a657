"""A host as the program of an entry: allowed for another entry's host, refused by a host under a
host of its own entry (directly or through other entries), which would start one more host, and
so on without end."""

from pathlib import Path

import pytest

from pelto_testing import wait_for


def refusal(name, variable, value, how):
    return (f"kunde inte starta: {name}: the entry starts itself: this host runs {how} a host of "
            f"{name} ({variable}={value}), and its own program would be one more host, without end")


# The entries (the test starts the first), the refusal in its log, and how many hosts run then.
CHAINS = {
    "itself": (["selfsup"], refusal("selfsup", "PELTO_SERVICE", "selfsup", "as the program of"), 2),
    "through another entry": (["a", "b"], refusal("a", "PELTO_SERVICE_HOSTS", "a/b", "under"), 3),
}


@pytest.fixture
def host_copy(host, kit):
    """The host started by these tests: a copy of its own, which is made unrunnable at the end so
    that a chain of hosts that a wrong build starts stops growing; every process that still runs
    it is then ended, each through the handle by which the test child recognised it (an id from
    a list taken earlier may be another test's process by the time it is used)."""
    host.own_copy()
    copy = Path(host.program)
    yield copy
    copy.unlink()

    def all_ended():
        return host.testchild("endinstances", kit.native_path(copy)) == "ended:\n"

    wait_for(all_ended, what="every process of the host's copy to end")


@pytest.mark.parametrize("chain", CHAINS.keys())
def test_a_host_under_a_host_of_its_own_entry_refuses_to_start_its_program(host, kit, host_copy, chain):
    names, refused, hosts = CHAINS[chain]
    program = kit.native_path(host_copy)
    # Each entry's program is the host for the next entry, the last one's for the first.
    host.write_table({name: {"exe": "{bin}" + kit.separator() + host_copy.name,
                             "args": [names[(i + 1) % len(names)], "--console"]}
                      for i, name in enumerate(names)})
    first = names[0]
    host.start(first, "--console")

    def starts(messages):
        return sum(m.startswith(f"startar {program} ") for m in messages)

    # A wrong build starts one more host at once: its "startar" line ends the wait as early.
    messages = host.wait_for_messages(lambda ms: refused in ms or starts(ms) >= 2, name=first,
                                      what="the refusal")
    assert starts(messages) == 1, messages
    # The refusal is a failed start: retried after the growing delay, and never a program.
    messages = host.wait_for_count(refused, 2, name=first)
    assert messages[messages.index(refused) + 1] == "startar om om 1 s"
    assert starts(messages) == 1
    instances = host.testchild("instances", program).split()[1:]
    assert len(instances) == hosts, instances


def test_a_host_may_be_the_program_of_another_entrys_host(host, kit, host_copy):
    host.write_table({"ytter": {"exe": kit.native_path(host_copy), "args": ["inre", "--console"]},
                      "inre": host.child("env", "PELTO_SERVICE", "env", "PELTO_SERVICE_HOSTS", "exit", "0")})
    host.start("ytter", "--console")
    host.wait_for_count("avslutades", 1, name="inre")
    assert "env PELTO_SERVICE=inre" in host.log_lines("inre")
    assert "env PELTO_SERVICE_HOSTS=ytter/inre" in host.log_lines("inre")
    assert not any("starts itself" in m for m in host.messages("inre"))
