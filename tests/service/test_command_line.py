"""pelto-service's command line: usage, and console mode chosen by "--console" anywhere."""

import os

import pytest

from pelto_testing import PATIENCE, PLATFORM


def usage(folder, separator):
    return (f"användning: pelto-service <namn> [--console]   (namnet är en post i {folder}{separator}"
            "services.json)\n")


def test_no_argument_prints_usage_with_the_data_folder_and_creates_nothing(kit, tmp_path):
    program_data = tmp_path / "missing"
    result = kit.run("pelto-service", env={"ProgramData": kit.native_path(program_data)})
    assert result.returncode == 2
    expected_folder = kit.native_path(program_data) + kit.separator() + "PELTO"
    assert result.stderr.decode() == usage(expected_folder, kit.separator())
    assert result.stdout == b""
    assert not program_data.exists()


def test_usage_names_the_default_data_folder_without_programdata(kit):
    result = kit.run("pelto-service", unset=["ProgramData"])
    assert result.returncode == 2
    default = "C:\\ProgramData\\PELTO" if kit.windows else "/var/lib/PELTO"
    assert result.stderr.decode() == usage(default, kit.separator())


def test_an_empty_programdata_counts_as_unset(kit):
    result = kit.run("pelto-service", env={"ProgramData": ""})
    assert result.returncode == 2
    default = "C:\\ProgramData\\PELTO" if kit.windows else "/var/lib/PELTO"
    assert result.stderr.decode() == usage(default, kit.separator())


def test_a_relative_programdata_is_taken_against_the_working_folder(kit, tmp_path):
    result = kit.run("pelto-service", env={"ProgramData": "pd"}, cwd=tmp_path)
    assert result.returncode == 2
    expected_folder = kit.separator().join([kit.native_path(tmp_path), "pd", "PELTO"])
    assert result.stderr.decode() == usage(expected_folder, kit.separator())


@pytest.mark.parametrize(
    "args, log_name",
    [
        (["kassa", "--console"], "kassa"),
        (["kassa", "extra", "--console"], "kassa"),
        (["kassa", "--console", "extra"], "kassa"),
        # The entry name always comes from the first position, even when it is "--console".
        (["--console", "kassa"], "--console"),
    ],
)
def test_console_option_is_recognised_anywhere(host, args, log_name):
    host.write_table({"kassa": host.child("exit", "0")})
    process = host.start(*args)
    messages = host.wait_for_count("startar om om", 1, name=log_name)
    if log_name == "kassa":
        assert messages[0].startswith("startar ")
    else:
        assert messages[0].endswith(": ingen post för --console")
    assert process.poll() is None
    host.kill(process)
    assert process.stdout.read() == b""


@pytest.fixture
def broken_pipe():
    """The write end of a pipe whose read end is closed: every write to it fails."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    yield write_end
    os.close(write_end)


BROKEN_STDERR_CASES = {
    "usage": ([], 2),
    "log failure": (["sub/kassa", "--console"], 101),
    "log failure of a folder name": (["..", "--console"], 101),
    # Service mode: Linux has no dispatcher to refuse, but a log to fail; Windows refuses a
    # program started from a prompt.
    "service mode": (["sub/kassa"], 101) if PLATFORM == "linux" else (["kassa"], 1),
}


@pytest.mark.parametrize("args, code", BROKEN_STDERR_CASES.values(), ids=BROKEN_STDERR_CASES.keys())
def test_a_broken_standard_error_leaves_the_exit_code_as_it_is(host, broken_pipe, args, code):
    process = host.start(*args, stderr=broken_pipe)
    assert process.wait(timeout=PATIENCE) == code
