"""The supervision for real: what the child gets, what the log says, the delays, the host's end."""

import json
import os
import re
import signal

import pytest

from pelto_testing import PLATFORM, Kit


def test_messages_and_the_growing_delay_observed_for_real(host):
    entry = host.child("exit", "3")
    entry["args"] = ["exit", "3"]
    host.write_table({"kassa": entry})
    process = host.start("kassa", "--console")
    messages = host.wait_for_count("startar om om", 3)
    start = f"startar {entry['exe']} exit 3"
    assert messages[:9] == [
        start, "avslutades: exit code: 3", "startar om om 1 s",
        start, "avslutades: exit code: 3", "startar om om 2 s",
        start, "avslutades: exit code: 3", "startar om om 4 s",
    ]
    assert process.poll() is None


def test_a_crash_is_logged_with_the_system_status(host, kit):
    host.write_table({"kassa": host.child("crash")})
    host.start("kassa", "--console")
    messages = host.wait_for_count("avslutades", 1)
    ended = next(m for m in messages if m.startswith("avslutades"))
    if kit.windows:
        assert ended == "avslutades: exit code: 0xc0000005"
    else:
        assert re.fullmatch(r"avslutades: signal: 11 \(SIGSEGV\)( \(core dumped\))?", ended)


def test_the_child_gets_null_input_the_log_as_output_its_entry_name_and_the_data_folder(host, kit):
    host.write_table({"kassa": host.child(
        "stdin", "print", "till utdata", "eprint", "till fel", "env", "PELTO_SERVICE", "cwd")})
    host.start("kassa", "--console", env={"PELTO_SERVICE": "ärvd"})
    host.wait_for_count("avslutades", 1)
    lines = host.log_lines()
    first_end = next(i for i, line in enumerate(lines) if "] avslutades: " in line)
    assert "] startar " in lines[0]
    assert lines[1:first_end] == [
        "stdin: 0 bytes",
        "till utdata",
        "till fel",
        "env PELTO_SERVICE=kassa",
        "cwd: " + kit.native_path(host.data),
    ]


ARGUMENTS = [
    "plain", "with blank", "with\ttab", "", 'quote"inside', "trailing\\", "back\\\\slashes",
    '\\"escaped\\"', 'ends in quote"', "\\\\server\\share\\", "åäö €", " ", '"',
]


def test_arguments_reach_the_child_exactly_as_listed(host):
    host.write_table({"kassa": host.child("args", *ARGUMENTS)})
    host.start("kassa", "--console")
    host.wait_for_count("avslutades", 1)
    reported = next(line for line in host.log_lines() if line.startswith("args: "))
    assert json.loads(reported[len("args: "):]) == ARGUMENTS


def program_lookup_cases():
    kit = Kit(PLATFORM)
    child = kit.native_path(kit.program("pelto-testchild"))
    if kit.windows:
        return [
            # a path without .exe, where the .exe exists
            (child[: -len(".exe")], "avslutades: exit code: 0"),
            # bare names: found in the host's own program folder, and in the system folder
            ("pelto-testchild", "avslutades: exit code: 0"),
            ("pelto-testchild.exe", "avslutades: exit code: 0"),
            ("cmd", "avslutades: "),
            ("no-such-program-anywhere", "kunde inte starta: no-such-program-anywhere: program not found"),
            ("", "kunde inte starta: : program path has no file name"),
            ("C:\\Tools\\", "kunde inte starta: C:\\Tools\\: program path has no file name"),
            ("C:\\no\\such.exe", "kunde inte starta: C:\\no\\such.exe: "),
        ]
    return [
        # a bare name is searched for in PATH
        ("true", "avslutades: exit code: 0"),
        ("no-such-program-anywhere",
         "kunde inte starta: no-such-program-anywhere: No such file or directory (os error 2)"),
        ("/no/such/program", "kunde inte starta: /no/such/program: No such file or directory (os error 2)"),
        ("", "kunde inte starta: : No such file or directory (os error 2)"),
    ]


@pytest.mark.parametrize("program, expected", program_lookup_cases())
def test_program_lookup_rules(host, program, expected):
    # A bare name is looked for in the host's own folder first (Windows).
    host.own_copy("pelto-testchild")
    host.write_table({"kassa": {"exe": program, "args": ["/c", "exit 0"] if program == "cmd" else []}})
    host.start("kassa", "--console")
    messages = host.wait_for_count("startar om om", 1)
    assert messages[0].startswith(f"startar {program} ")
    assert messages[1].startswith(expected), messages[1]


def test_the_child_outlives_the_host_when_the_host_is_killed(host):
    native, path = host.pidfile("child")
    host.write_table({"kassa": host.child("pidfile", native, "sleep", "120")})
    process = host.start("kassa", "--console")
    host.child_pid(path)
    host.kill(process)
    assert host.alive(path)


@pytest.mark.skipif(PLATFORM != "linux", reason="terminal signals are a Linux matter")
@pytest.mark.parametrize("signal_number", [signal.SIGINT, signal.SIGHUP])
def test_ctrl_c_or_a_closed_terminal_ends_the_host_but_not_the_child(host, signal_number):
    native, path = host.pidfile("child")
    host.write_table({"kassa": host.child("pidfile", native, "sleep", "120")})
    # The host leads a process group of its own, as in a terminal; the signal goes to that group.
    process = host.start("kassa", "--console", start_new_session=True)
    host.child_pid(path)
    os.killpg(process.pid, signal_number)
    process.wait(timeout=60)
    assert host.alive(path)


@pytest.mark.skipif(PLATFORM != "linux", reason="descriptors a parent leaves open are a Linux matter")
def test_the_child_gets_exactly_the_three_standard_descriptors(host):
    host.write_table({"kassa": host.child("fds")})
    read_end, write_end = os.pipe()
    folder = os.open(host.root, os.O_RDONLY)

    def careless_parent():
        # Left open across exec, as a parent may leave them: 7, 9 and both ends of a pipe.
        for number, source in [(7, folder), (9, folder), (12, read_end), (13, write_end)]:
            os.dup2(source, number, inheritable=True)

    try:
        host.start("kassa", "--console", close_fds=False, preexec_fn=careless_parent)
    finally:
        for number in (folder, read_end, write_end):
            os.close(number)
    host.wait_for_count("avslutades", 1)
    assert "fds: 0 1 2" in host.log_lines()


@pytest.mark.skipif(PLATFORM != "linux", reason="signal dispositions are a Linux matter")
def test_exit_statuses_survive_an_inherited_ignored_sigchld_and_blocked_signals(host):
    host.write_table({"kassa": host.child("exit", "3")})

    def hostile_parent():
        signal.signal(signal.SIGCHLD, signal.SIG_IGN)
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGCHLD, signal.SIGTERM, signal.SIGINT})

    host.start("kassa", "--console", preexec_fn=hostile_parent)
    messages = host.wait_for_count("startar om om", 2)
    assert messages[1] == "avslutades: exit code: 3"
    assert messages[4] == "avslutades: exit code: 3"
