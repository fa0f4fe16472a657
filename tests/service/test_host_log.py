"""The host log: where it lies, its line format, rotation, sharing, and a log that cannot be opened."""

import re

import pytest

from pelto_testing import PLATFORM
from service.conftest import HOST_LINE


def test_log_folder_and_missing_data_folder_are_created(host):
    # The data folder itself does not exist yet: the host makes it together with logs/.
    host.data.rmdir()
    process = host.start("kassa", "--console")
    host.wait_for_count("kunde inte starta", 1)
    assert host.log_path().is_file()
    assert process.poll() is None


def test_lines_have_the_time_stamp_format_and_single_line_feeds(host):
    host.write_table({"kassa": host.child("print", "utdata")})
    host.start("kassa", "--console")
    host.wait_for_count("startar om om", 2)
    raw = host.log_bytes()
    assert b"\r" not in raw
    assert raw.endswith(b"\n")
    for line in raw.decode().splitlines():
        assert line == "utdata" or HOST_LINE.match(line), line


@pytest.mark.parametrize("size, rotated", [(10485760, False), (10485761, True)])
def test_a_log_strictly_larger_than_10_mib_is_rotated_over_the_old_generation(host, size, rotated):
    logs = host.data / "logs"
    logs.mkdir()
    host.log_path().write_bytes(b"x" * (size - 1) + b"\n")
    old = logs / "kassa.log.old"
    old.write_bytes(b"the generation before\n")
    host.start("kassa", "--console")
    host.wait_for_count("kunde inte starta", 1)
    if rotated:
        assert old.stat().st_size == size
        assert host.log_bytes().startswith(b"[pelto-service ")
    else:
        assert old.read_bytes() == b"the generation before\n"
        assert host.log_bytes().startswith(b"x" * (size - 1) + b"\n[pelto-service ")
    assert sorted(p.name for p in logs.iterdir()) == ["kassa.log", "kassa.log.old"]


def test_other_programs_can_read_append_to_rename_and_delete_the_log_while_the_host_runs(host, kit):
    host.write_table({"kassa": host.child("sleep", "0.5")})
    process = host.start("kassa", "--console")
    host.wait_for_count("startar", 1)
    log = kit.native_path(host.log_path())
    moved = kit.native_path(host.log_path().with_name("moved.log"))
    assert host.testchild("readfile", log).startswith("read ")
    assert host.testchild("appendfile", log, "en annan skrivare") == "appended\n"
    assert "en annan skrivare" in host.log_lines()
    assert host.testchild("move", log, moved) == "moved\n"
    # The host goes on writing through its handle, now into the renamed file.
    host.wait_for_count("startar", 2, name="moved")
    assert host.testchild("delete", moved) == "deleted\n"
    assert process.poll() is None


if PLATFORM == "windows":
    # A character that Windows forbids in file names.
    CANNOT_OPEN = [("kas|sa", None)]
else:
    # logs/ is a file; a "/" in the name leads into a missing folder.
    CANNOT_OPEN = [("kassa", "logs is a file"), ("sub/kassa", None)]


@pytest.mark.parametrize("name, setup", CANNOT_OPEN)
def test_a_log_that_cannot_be_opened_ends_console_mode_with_101(host, name, setup):
    if setup == "logs is a file":
        (host.data / "logs").write_text("not a folder")
    result = host.run(name, "--console")
    assert result.returncode == 101
    assert result.stdout == b""
    report = result.stderr.decode()
    assert re.search(r"loggfil .+: .+ \(os error \d+\)\n$", report), report
    assert report.count("\n") == 1
