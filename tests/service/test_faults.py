"""Faults around a running host: children that die in every way, a log or logs folder taken away,
a full disk and a services.json that changes under it. The host logs each, goes on, and recovers."""

import json
import os
import re
import shutil
import subprocess

import pytest

from pelto_testing import PATIENCE, wait_for
from service_testing import HOST_LINE


def phase_entry(host, counter, *groups):
    """An entry that runs group n of `groups` at its n-th start (the last group from then on)."""
    args = ["phase", host.kit.native_path(counter)]
    for number, group in enumerate(groups):
        if number:
            args.append("|")
        args += group
    return {"exe": host.kit.native_path(host.kit.program("pelto-testchild")), "args": args}


def starts(counter):
    return int(counter.read_text()) if counter.exists() else 0


def test_each_way_a_child_dies_is_logged_and_restarted_in_turn(host, kit):
    counter = host.root / "starts"
    pid_native, pid_path = host.pidfile("killed")
    last_native, _ = host.pidfile("last")  # so that the host's clean-up ends it too
    entry = phase_entry(
        host, counter,
        ["crash"],
        ["pidfile", pid_native, "sleep", "600"],      # killed from outside
        ["exit", "0"],                                # gone before the host first looks
        ["closestd", "sleep", "0.5", "exit", "5"],    # no standard streams at all
        ["pidfile", last_native, "sleep", "600"],
    )
    host.write_table({"kassa": entry})
    process = host.start("kassa", "--console")
    start = "startar " + entry["exe"] + " " + " ".join(entry["args"])
    host.child_pid(pid_path)
    assert host.kit.end_written(pid_path)
    messages = host.wait_for_count(start, 5, timeout=PATIENCE + 15)

    if kit.windows:
        crashed, killed = r"exit code: 0xc0000005", r"exit code: 1"
    else:
        crashed, killed = r"signal: 11 \(SIGSEGV\)( \(core dumped\))?", r"signal: 9 \(SIGKILL\)"
    expected = [
        re.escape(start), "avslutades: " + crashed, "startar om om 1 s",
        re.escape(start), "avslutades: " + killed, "startar om om 2 s",
        re.escape(start), "avslutades: exit code: 0", "startar om om 4 s",
        re.escape(start), "avslutades: exit code: 5", "startar om om 8 s",
        re.escape(start),
    ]
    assert len(messages) == len(expected), messages
    for message, pattern in zip(messages, expected):
        assert re.fullmatch(pattern, message), (message, pattern)
    wait_for(lambda: starts(counter) == 5, what="the fifth start of the child")
    assert process.poll() is None


def remove_log_file(host, kit):
    if kit.windows:
        # Windows keeps a file deleted while open until its last handle closes: the host goes on
        # writing into it, and the name is free once the host has ended.
        assert host.testchild("delete", kit.native_path(host.log_path())) == "deleted\n"
    else:
        host.log_path().unlink()
        assert not host.log_path().exists()


def remove_logs_folder(host, kit):
    # On Windows too from the file system's side: Wine refuses to remove a folder that holds an
    # open file, as Windows did before its delete with POSIX semantics. The host may be replacing
    # its state file in the folder at that moment, whose temporary file is gone before rmtree
    # reaches it: removed again until nothing is left.
    folder = host.log_path().parent

    def removed():
        shutil.rmtree(folder, ignore_errors=True)
        return not folder.exists()

    wait_for(removed, what="the logs folder removed")


@pytest.mark.parametrize("remove", [remove_log_file, remove_logs_folder], ids=["file", "folder"])
def test_a_log_taken_away_while_the_host_runs_does_not_stop_it_and_comes_back(host, kit, remove):
    counter = host.root / "starts"
    host.write_table({"kassa": phase_entry(host, counter, ["print", "ett program", "exit", "3"])})
    process = host.start("kassa", "--console")
    host.wait_for_count("avslutades", 1)
    remove(host, kit)
    # Supervision goes on without the file: the child is started again and again.
    wait_for(lambda: starts(counter) >= 3, what="two more starts after the log was removed")
    assert process.poll() is None
    host.kill(process)

    process = host.start("kassa", "--console")
    # The log came back under the first host, and its later runs stay in it. The new host's own
    # first run is the one that ends in the first delay: the first host wrote that into the log
    # that was taken away, and has grown its delay since.
    first_delay = "startar om om 1 s"
    host.wait_for_messages(lambda ms: first_delay in ms, what="the new host's first run")
    lines = host.log_lines()
    told = [host_message(line) for line in lines]
    end = told.index(first_delay)
    start = max(i for i in range(end)
                if told[i].startswith("startar ") and not told[i].startswith("startar om om "))
    assert [m for m in told[start:end + 1] if m] == [
        told[start], "avslutades: exit code: 3", first_delay], lines
    assert "ett program" in lines[start:end]
    assert process.poll() is None


def host_message(line):
    """The host's message in a log line, "" for a line of the program's."""
    match = HOST_LINE.match(line)
    return match.group(2) if match else ""


@pytest.fixture
def small_disk(tmp_path):
    """A 1 MiB file system of the test's own, or a skip where none can be mounted."""
    folder = tmp_path / "small-disk"
    folder.mkdir()
    if os.geteuid() != 0:
        pytest.skip("mounting a small tmpfs needs root")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "pelto-test-disk",
                              str(folder)], capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip("no tmpfs can be mounted here: " + mounted.stderr.strip())
    yield folder
    subprocess.run(["umount", "-l", str(folder)], check=True)


def test_a_full_disk_costs_lines_but_no_crash_and_no_hang(host, kit, tmp_path, small_disk):
    host = type(host)(kit, small_disk)  # the same kind of host, with its data on the small disk
    try:
        # Off the full disk: the third child says it runs, once the two that filled it have ended.
        third_native, third = host.kit.native_path(tmp_path / "third"), tmp_path / "third"
        host.write_table({"kassa": phase_entry(
            host, tmp_path / "starts",
            ["spew", "3000000"], ["spew", "3000000"], ["pidfile", third_native, "exit", "0"],
            ["print", "plats igen", "exit", "0"])})
        process = host.start("kassa", "--console")
        wait_for(third.exists, what="the third start on a full disk")
        disk = os.statvfs(small_disk)
        assert disk.f_bavail * disk.f_frsize < 64 * 1024, "the children filled the disk"
        assert process.poll() is None

        # Room again: the host's next lines and the child's output are in the log.
        os.truncate(host.log_path(), 0)
        host.wait_for_messages(lambda ms: any(m.startswith("avslutades") for m in ms),
                               what="host lines after the disk had room again")
        wait_for(lambda: "plats igen" in host.log_lines(), what="the child's line")
        assert process.poll() is None
    finally:
        host.cleanup()


def test_services_json_changed_between_attempts_is_read_afresh_each_time(host, kit):
    table = host.data / "services.json"
    path = re.escape(kit.native_path(table))
    good = {"kassa": host.child("exit", "0")}

    def replace(content):
        # Written aside and renamed over the table, as an editor or an installer does.
        aside = host.data / "services.json.new"
        aside.write_text(content)
        os.replace(aside, table)

    steps = [
        # what the attempt finds, and what is done to the table before the next one
        (rf"kunde inte starta: {path}: .+ at line 1 column \d+", table.unlink),
        (rf"kunde inte starta: {path}: .+ \(os error 2\)", lambda: replace(json.dumps(good))),
        (r"avslutades: exit code: 0", lambda: table.write_bytes(b"")),
        (rf"kunde inte starta: {path}: .+ at line 1 column 1", lambda: host.write_table(good)),
        (r"avslutades: exit code: 0", None),
    ]
    host.write_table(b'{"kassa": {"exe": "')  # cut off in the middle of a write
    process = host.start("kassa", "--console")
    step, seen = 0, 0
    while step < len(steps):
        messages = host.wait_for_messages(lambda ms: len(outcomes(ms)) > seen,
                                          what=f"attempt {seen + 1}", timeout=PATIENCE + 16)
        found = outcomes(messages)[seen]
        seen += 1
        pattern, change = steps[step]
        if re.fullmatch(pattern, found):
            if change:
                change()
            step += 1
        else:
            # A busy machine let the next attempt come before the change: it found the same.
            assert step > 0 and re.fullmatch(steps[step - 1][0], found), outcomes(messages)
    assert process.poll() is None


def outcomes(messages):
    return [m for m in messages if m.startswith(("kunde inte starta: ", "avslutades: "))]

