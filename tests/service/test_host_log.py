"""The host log: where it lies, its line format, rotation, sharing, and a log that cannot be opened."""

import os
import re
import shutil
from pathlib import Path

import pytest

from pelto_testing import PATIENCE, PLATFORM, wait_for
from service_testing import HOST_LINE


# The log, its previous generation, and the lock and state that pelto-status reads beside them.
LOGS_FOLDER = ["kassa.lock", "kassa.log", "kassa.log.old", "kassa.state"]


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
    host.wait_for_count("startar om om", 1)
    if rotated:
        assert old.stat().st_size == size
        assert host.log_bytes().startswith(b"[pelto-service ")
    else:
        assert old.read_bytes() == b"the generation before\n"
        assert host.log_bytes().startswith(b"x" * (size - 1) + b"\n[pelto-service ")
    assert sorted(p.name for p in logs.iterdir()) == LOGS_FOLDER


def test_a_log_that_grows_past_10_mib_while_the_host_runs_is_rotated_before_the_next_start(host, kit):
    # 6 MiB a run: after the first run the log is below the limit, after the second above it.
    counter = kit.native_path(host.root / "starts")
    spew = ["spew", str(6 * 1024 * 1024)]
    third_native, third = host.pidfile("third")
    last = ["pidfile", third_native, "sleep", "600"]
    host.write_table({"kassa": host.child("phase", counter, *spew, "|", *spew, "|", *last)})
    logs = host.data / "logs"
    logs.mkdir()
    old = logs / "kassa.log.old"
    old.write_bytes(b"the generation before\n")
    host.start("kassa", "--console")
    wait_for(lambda: old.stat().st_size > 10485760 and host.messages(), what="the rotated log")
    old_messages = [m.group(2) for m in map(HOST_LINE.match, old.read_text().splitlines()) if m]
    program = host.child()["exe"]
    starting = f"startar {program} phase {counter} {' '.join(spew)} | {' '.join(spew)} | {' '.join(last)}"
    assert old_messages == [starting, "avslutades: exit code: 0", "startar om om 1 s",
                            starting, "avslutades: exit code: 0", "startar om om 2 s"]
    assert host.log_bytes().startswith(b"[pelto-service ")
    assert host.messages() == [starting]
    assert sorted(p.name for p in logs.iterdir()) == LOGS_FOLDER
    host.child_pid(third)  # there to be ended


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
    # The run goes on into the renamed file; the next start comes with a new log by the name.
    host.wait_for_count("startar", 1)
    assert host.testchild("delete", moved) == "deleted\n"
    assert process.poll() is None


OS_ERROR = r".+ \(os error \d+\)"
SEPARATOR = "the entry name holds a path separator, which would place the log outside the logs folder"
# Entry names that cannot be one log file in the logs folder: refused, before any file is touched.
REFUSED = [
    ("", "the entry name is empty"),
    ("../../../x", SEPARATOR),
    ("sub/kassa", SEPARATOR),
    ("..", "the entry name .. names a folder"),
    (".", "the entry name . names a folder"),
]
if PLATFORM == "windows":
    REFUSED += [
        ("..\\..\\x", SEPARATOR),
        ("kas|sa", 'the entry name holds "|", which a Windows file name cannot hold'),
        ("C:x", 'the entry name holds ":", which a Windows file name cannot hold'),
    ] + [(name, f"the entry name is the Windows device name {name.split('.')[0]}, which opens the "
                "device instead of a file") for name in ["com1", "NUL", "aux", "con.txt", "lpt9"]]
CANNOT_OPEN = [(name, None, re.escape(reason)) for name, reason in REFUSED]
if PLATFORM == "linux":
    # logs/ is a file; the log's place is a folder.
    CANNOT_OPEN += [("kassa", "logs is a file", OS_ERROR), ("kassa", "log is a folder", OS_ERROR)]


@pytest.mark.parametrize("name, setup, reason", CANNOT_OPEN,
                         ids=[f"{name}-{setup}" if setup else name or "empty" for name, setup, _ in CANNOT_OPEN])
def test_a_log_that_cannot_be_opened_ends_console_mode_with_101(host, name, setup, reason):
    if setup == "logs is a file":
        (host.data / "logs").write_text("not a folder")
    if setup == "log is a folder":
        host.log_path().mkdir(parents=True)
    result = host.run(name, "--console")
    assert result.returncode == 101
    assert result.stdout == b""
    report = result.stderr.decode()
    assert re.fullmatch(r"pelto-service: kan inte öppna loggfil .+: " + reason + "\n", report), report


def test_an_entry_name_that_leaves_the_logs_folder_touches_no_file(host, kit):
    # A foreign file over 10 MiB where "../x" would put its log: neither rotated nor appended to.
    foreign = host.data / "x.log"
    foreign.write_bytes(b"f" * 10485761)
    names = ["../x", "../../x"] + (["..\\x", "nul"] if kit.windows else [])
    for name in names:
        assert host.run(name, "--console").returncode == 101
    assert foreign.stat().st_size == 10485761
    assert sorted(p.name for p in host.data.iterdir()) == ["x.log"]
    assert sorted(p.name for p in host.program_data.iterdir()) == ["PELTO"]


def test_a_host_line_after_output_without_a_line_feed_starts_on_a_new_line(host):
    host.write_table({"kassa": host.child("write", "utan radslut")})
    host.start("kassa", "--console")
    host.wait_for_count("startar om om", 2)
    raw = host.log_bytes()
    # The child's bytes stay as written; the host adds the one line feed it needs.
    assert raw.count(b"utan radslut\n[pelto-service ") == 2
    assert b"utan radslut\n\n" not in raw
    assert all(raw[i - 1:i] == b"\n" for i in range(1, len(raw)) if raw.startswith(b"[pelto-service ", i))


def test_the_line_feed_is_judged_on_the_log_the_host_writes_to_even_once_renamed(host, kit):
    log = kit.native_path(host.log_path())
    moved = host.log_path().with_name("moved.log")
    host.write_table({"kassa": host.child("move", log, kit.native_path(moved), "write", "sista")})
    host.start("kassa", "--console")
    host.wait_for_count("avslutades", 1, name="moved")
    assert b"moved\nsista\n[pelto-service " in moved.read_bytes()


@pytest.mark.skipif(PLATFORM != "linux", reason="a deleted file is read through /proc")
def test_the_line_feed_is_judged_on_the_log_even_once_deleted(host, kit):
    log = kit.native_path(host.log_path())
    host.write_table({"kassa": host.child("delete", log, "write", "sista")})
    process = host.start("kassa", "--console")

    def deleted_log():
        for fd in (Path("/proc") / str(process.pid) / "fd").iterdir():
            try:
                target = os.readlink(fd)
            except OSError:
                continue
            if target == str(host.log_path()) + " (deleted)":
                content = fd.read_bytes()
                if b"avslutades" in content:
                    return content
        return None

    content = wait_for(deleted_log, what="the deleted log with the end of the first run")
    assert b"deleted\nsista\n[pelto-service " in content
    assert process.poll() is None


# Wine carries a delete out only once the file's last handle has closed, keeps the file by its
# name until then, and does not tell the host that it is going: the host writes on into it until
# it ends, and a new log by the name cannot be shown there (the faults tests show the new host's).
DELETED_UNDER_WINE = pytest.mark.skipif(
    PLATFORM == "windows", reason="Wine keeps a deleted log by its name while the host has it open")


@pytest.mark.parametrize("how", ["renamed", pytest.param("deleted", marks=DELETED_UNDER_WINE),
                                 "folder deleted"])
def test_a_log_renamed_or_deleted_comes_back_by_its_name_before_the_next_start(host, kit, how):
    # Rotated by an outside tool, deleted to free space, or the whole logs folder gone.
    host.write_table({"kassa": host.child("print", "utdata", "sleep", "1")})
    process = host.start("kassa", "--console")
    host.wait_for_count("startar", 1)
    log = host.log_path()
    rotated = log.with_name("kassa.log.1")
    # A line that only the log taken away holds, so that a log by the name is known to be new.
    old_log = "the log taken away"
    assert host.testchild("appendfile", kit.native_path(log), old_log) == "appended\n"
    if how == "renamed":
        assert host.testchild("move", kit.native_path(log), kit.native_path(rotated)) == "moved\n"
    elif how == "deleted":
        assert host.testchild("delete", kit.native_path(log)) == "deleted\n"
    else:
        # From outside Wine: Windows itself keeps a folder whose files are open. Should the host
        # write its log again while the folder goes, the folder is not empty: it goes again.
        wait_for(lambda: not shutil.rmtree(log.parent, ignore_errors=True) and not log.parent.exists(),
                 what="the logs folder deleted")

    def new_log():
        lines = host.log_lines()  # read once: the name may pass to the new log at any moment
        return old_log not in lines and [m.group(2) for m in map(HOST_LINE.match, lines) if m]

    messages = wait_for(new_log, what="a new log by the name")
    assert messages[0].startswith("startar ")
    if how == "renamed":
        # The run that was going on ends in the renamed file; the next begins the new log.
        wait_for(lambda: "avslutades: exit code: 0" in rotated.read_text(), what="the first end")
        assert b"utdata" in rotated.read_bytes()
    wait_for(lambda: b"utdata" in (content := host.log_bytes()) and old_log.encode() not in content,
             what="the program's output in the new log")
    assert process.poll() is None


@pytest.mark.skipif(PLATFORM != "windows", reason="only Windows has opens that share nothing")
def test_a_log_held_by_another_program_is_tried_again_with_the_growing_delay(host, kit):
    native_pidfile, pidfile = host.pidfile("child")
    host.write_table({"kassa": host.child("pidfile", native_pidfile, "sleep", "600")})
    host.log_path().parent.mkdir(parents=True)
    holder = kit.start("pelto-testchild", ["hold", kit.native_path(host.log_path()), "sleep", "8"])
    # A file, not a pipe: under Wine the program that outlives the host keeps the pipe open.
    errors = host.root / "stderr"
    try:
        assert holder.stdout.readline() == b"held\n"
        with open(errors, "wb") as stderr:
            process = host.start("kassa", "--console", stderr=stderr)
        host.child_pid(pidfile)  # the program runs once the log is free
        assert holder.wait(timeout=PATIENCE) == 0
    finally:
        holder.kill()
        holder.wait(timeout=PATIENCE)
        holder.stdout.close()
        holder.stderr.close()
    assert process.poll() is None
    reports = errors.read_text().splitlines()
    log = re.escape(kit.native_path(host.log_path()))
    delays = [int(re.fullmatch(rf"pelto-service: kan inte öppna loggfil {log}: .+ \(os error 32\) "
                               r"- försöker igen om (\d+) s", line).group(1)) for line in reports]
    assert delays == [1, 2, 4, 8][:len(delays)] and len(delays) >= 3, reports
