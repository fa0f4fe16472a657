"""Batch files (.bat, .cmd) as the entry's program: run by the command interpreter, which reads
its command line by rules of its own. Each argument must arrive exactly, or the start fails
naming it; an argument never runs another command."""

import json
import re

import pytest

from pelto_testing import PLATFORM

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="batch files are a Windows matter")

# What the interpreter would read as its own syntax, and what the standard splitting of the
# program the batch file passes its arguments on to would change.
EXACT = [
    "plain", "http://127.0.0.1:8090/?a=1&b=2", "a&evil.cmd", "a|evil.cmd", "a^", "^&^|", "<in >out",
    "(x)", "!x!", "a;b,c=d", "with blank", "", "\t", 'q"uote', '" & evil.cmd & "', '"', "trail\\",
    "\\\\server\\share\\", 'x\\"y', "åäö €",
]
# Windows' interpreter passes a percent sign on as it is. Wine's reads a batch file's %1 and %*
# for variables once more after putting the argument in, which Windows' does not, so under Wine
# these arrive changed in a batch file; what the interpreter makes of the host's line is checked
# without one.
PERCENT = ["100%", "%PATH%", "a%20b", "%%"]
# Attempts to end the quoting and run a command, percent signs included.
ATTACKS = ['"&evil.cmd&"', 'x" & evil.cmd & "', '\\"&evil.cmd&\\"', '%"&evil.cmd&"%', '"%"&evil.cmd',
           "%PATH:~0,1%&evil.cmd", '^"&evil.cmd']


def batch_file(host, kit, folder_name, file_name, body):
    """A batch file in a folder of its own; its path as the host sees it."""
    folder = host.root / folder_name
    folder.mkdir(exist_ok=True)
    path = folder / file_name
    path.write_bytes(body.encode() + b"\r\n")
    return kit.native_path(path)


def forwarding_batch(host, kit, folder_name="a&b 100% (x)", file_name="run.bat"):
    """A batch file that passes its arguments on to the test child, which reports them."""
    child = kit.native_path(kit.program("pelto-testchild"))
    return batch_file(host, kit, folder_name, file_name, f'@"{child}" args %*')


def reported_arguments(host):
    host.wait_for_count("avslutades", 1)
    return next((json.loads(line[len("args: "):]) for line in host.log_lines()
                 if line.startswith("args: ")), None)


def evil_command(host):
    """evil.cmd in the data folder, the child's working folder: leaves a file when it runs."""
    (host.data / "evil.cmd").write_bytes(b"@echo ran> injected.txt\r\n")
    return host.data / "injected.txt"


@pytest.mark.parametrize("file_name", ["run.bat", "RUN.CMD"])
def test_a_batch_file_gets_exactly_its_arguments(host, kit, file_name):
    injected = evil_command(host)
    host.write_table({"kassa": {"exe": forwarding_batch(host, kit, file_name=file_name), "args": EXACT}})
    host.start("kassa", "--console")
    assert reported_arguments(host) == EXACT
    assert not injected.exists()


@pytest.mark.xfail(PLATFORM == "windows", strict=True,
                   reason="Wine's interpreter expands % again inside a batch file's arguments")
def test_a_percent_sign_reaches_the_batch_file_as_it_is(host, kit):
    host.write_table({"kassa": {"exe": forwarding_batch(host, kit), "args": PERCENT}})
    host.start("kassa", "--console")
    assert reported_arguments(host) == PERCENT


def test_the_interpreter_reads_every_argument_back_exactly(kit):
    # The host's line for a batch file, with the test child in the batch file's place: what the
    # interpreter itself makes of the line, percent signs included, which Wine's interpreter
    # reads as Windows' does at this stage.
    arguments = EXACT + PERCENT + ATTACKS
    command = [kit.native_path(kit.program("pelto-testchild")), "args", *arguments]
    # Wine's interpreter now and then takes the whole line for one command name ("Can't
    # recognize ... as an internal or external command") while many Wine programs start at
    # once; the same line is read right when given again. A wrong reading of ours would repeat.
    for _ in range(3):
        result = kit.run("pelto-batchrun", command)
        if result.returncode == 0 or b"Can't recognize" not in result.stderr:
            break
    assert result.returncode == 0, result.stderr
    lines = result.stdout.decode().splitlines()
    assert lines == ["args: " + json.dumps(arguments, ensure_ascii=False, separators=(",", ":"))]


@pytest.mark.parametrize("attack", ATTACKS)
def test_no_argument_runs_another_command(host, kit, attack):
    injected = evil_command(host)
    host.write_table({"kassa": {"exe": forwarding_batch(host, kit), "args": ["first", attack, "last"]}})
    host.start("kassa", "--console")
    arguments = reported_arguments(host)
    assert arguments is not None and len(arguments) == 3 and arguments[::2] == ["first", "last"]
    assert not injected.exists()


@pytest.mark.parametrize("argument, shown", [("a\nb", "a\\nb"), ("a\r\nevil.cmd", "a\\r\\nevil.cmd")])
def test_a_line_break_fails_the_start_naming_the_argument(host, kit, argument, shown):
    injected = evil_command(host)
    program = forwarding_batch(host, kit)
    host.write_table({"kassa": {"exe": program, "args": ["ok", argument]}})
    process = host.start("kassa", "--console")
    messages = host.wait_for_count("kunde inte starta", 2)
    assert messages[messages.index("startar om om 1 s") - 1] == (
        f'kunde inte starta: {program}: argument 2 "{shown}" holds a line break, which cannot be '
        "passed to a batch file")
    assert not any(line.startswith("args: ") for line in host.log_lines())
    assert not injected.exists()
    assert process.poll() is None


NO_FILE = {
    "missing": (lambda folder: None, 2),
    "missing folder": (lambda folder: None, 3),
    "a folder": (lambda folder: folder.mkdir(), 5),
}


@pytest.mark.parametrize("file_name", ["run.bat", "RUN.CMD"])
@pytest.mark.parametrize("case", NO_FILE.keys())
def test_a_batch_file_that_is_no_file_fails_the_start_like_a_missing_program(host, kit, case, file_name):
    make, error = NO_FILE[case]
    path = host.root / ("no-such-folder" if case == "missing folder" else "") / file_name
    make(path)
    program = kit.native_path(path)
    host.write_table({"kassa": {"exe": program, "args": ["a"]}})
    process = host.start("kassa", "--console")
    messages = host.wait_for_count("kunde inte starta", 2)
    # No interpreter ran: no "Can't recognize ..." of its own, no exit status of its own.
    assert messages[:3] == [f"startar {program} a", messages[1], "startar om om 1 s"]
    assert re.fullmatch(rf"kunde inte starta: {re.escape(program)}: .+ \(os error {error}\)",
                        messages[1]), messages[1]
    assert all(line.startswith("[pelto-service ") for line in host.log_lines())
    assert process.poll() is None


def planted_command(host, kit):
    """A batch entry that calls the bare command hostname, with a hostname.bat in the data folder
    (every child's working folder, where the interpreter looks before PATH) that leaves a file
    when it runs in place of the system's; the file's path."""
    (host.data / "hostname.bat").write_bytes(b"@echo planted> planted.txt\r\n")
    child = kit.native_path(kit.program("pelto-testchild"))
    program = batch_file(host, kit, "calls", "calls.bat",
                         f'@call hostname\r\n@"{child}" env NoDefaultCurrentDirectoryInExePath')
    host.write_table({"kassa": {"exe": program}})
    host.start("kassa", "--console")
    host.wait_for_count("avslutades", 1)
    return host.data / "planted.txt"


def test_a_child_gets_the_switch_that_keeps_bare_commands_out_of_its_working_folder(host, kit):
    planted_command(host, kit)
    assert "env NoDefaultCurrentDirectoryInExePath=1" in host.log_lines()


@pytest.mark.xfail(PLATFORM == "windows", strict=True,
                   reason="Wine's interpreter looks in its working folder whatever "
                          "NoDefaultCurrentDirectoryInExePath says")
def test_a_batch_file_runs_no_bare_command_from_the_data_folder(host, kit):
    assert not planted_command(host, kit).exists()
