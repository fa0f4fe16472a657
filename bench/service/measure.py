#!/usr/bin/python3
"""Measures pelto-service on Linux: its footprint while it supervises an idle program, and how fast
a program's output reaches the host log compared with a plain file and with supervisord.

bench/service/run builds the programs and calls this; it can also be run by hand on built programs:
  bench/service/measure.py --bin build/bench/bin --tools build/bench/test-tools --work build/bench/work
"""
import argparse
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

GIB = 1 << 30
RSS_TARGET_KIB = 1.4 * 1024
RSS_TARGET = "at most 1.4 MiB"
CPU_TARGET_PERCENT = 0.05
THROUGHPUT_TARGET = 0.90
POLL = 0.001  # seconds between looks at a growing file: 1 ms on runs of several hundred ms


class BenchError(Exception):
    pass


def now():
    return time.perf_counter()


def wait_until(what, check, timeout):
    deadline = now() + timeout
    while True:
        value = check()
        if value:
            return value
        if now() > deadline:
            raise BenchError(f"timed out waiting for {what}")
        time.sleep(POLL)


def children(pid):
    try:
        text = Path(f"/proc/{pid}/task/{pid}/children").read_text()
    except OSError:
        return []
    return [int(p) for p in text.split()]


def proc_status(pid):
    fields = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        name, _, value = line.partition(":")
        fields[name] = value.strip()
    return fields


def cpu_ns(pid):
    # schedstat's first field is the time on a CPU in nanoseconds (user and system together),
    # far finer than the 10 ms ticks of /proc/PID/stat; summed over the threads.
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        total += int((task / "schedstat").read_text().split()[0])
    return total


def kill_by_pid(pid, expected_program):
    """Ends an orphaned program that the host left running, after checking that the pid is it."""
    try:
        cmdline = Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return
    if expected_program.encode() in cmdline:
        os.kill(pid, signal.SIGKILL)


def fresh_folder(path):
    if path.exists():
        shutil.rmtree(path)
    path.mkdir(parents=True)
    return path


def write_services(program_data, child, args):
    data = program_data / "PELTO"
    data.mkdir(parents=True, exist_ok=True)
    (data / "services.json").write_text(json.dumps({"kassa": {"exe": str(child), "args": args}}))
    return data / "logs" / "kassa.log"


def host_env(program_data):
    env = dict(os.environ)
    env["ProgramData"] = str(program_data)
    env.pop("PELTO_SERVICE", None)
    return env


def parse_gnu_time(path):
    result = {}
    for line in Path(path).read_text().splitlines():
        line = line.strip()
        name, _, value = line.rpartition(": ")
        if name == "User time (seconds)":
            result["user"] = float(value)
        elif name == "System time (seconds)":
            result["sys"] = float(value)
        elif name == "Maximum resident set size (kbytes)":
            result["maxrss_kib"] = int(value)
        elif line.startswith("Command terminated by signal"):
            result["signal"] = line
    return result


# ---------------------------------------------------------------------------------------------
# 1. Idle supervision: peak resident memory and CPU time


def measure_idle(host, child, work, seconds, with_gnu_time=True):
    folder = fresh_folder(work)
    program_data = folder / "ProgramData"
    log = write_services(program_data, child, ["sleep", "3600"])
    time_file = folder / "time.txt"
    host_out = open(folder / "host-output.txt", "wb")
    argv = [str(host), "kassa", "--console"]
    if with_gnu_time:
        # GNU time waits for the host and still reports when a signal ends it.
        argv = ["/usr/bin/time", "-v", "-o", str(time_file)] + argv
    started = now()
    wrapper = subprocess.Popen(argv, env=host_env(program_data), stdin=subprocess.DEVNULL,
                               stdout=host_out, stderr=host_out)
    host_out.close()
    host_pid = wrapper.pid
    child_pid = None
    try:
        if with_gnu_time:
            host_pid = wait_until("the host under /usr/bin/time",
                                  lambda: (children(wrapper.pid) or [0])[0], 10)
        child_pid = wait_until("the supervised program",
                               lambda: (children(host_pid) or [0])[0], 10)
        # A second figure without the start-up: from a few seconds in to the end.
        settled_after = min(5.0, seconds / 4)
        time.sleep(max(0.0, started + settled_after - now()))
        settled_cpu, settled_at = cpu_ns(host_pid), now()
        time.sleep(max(0.0, started + seconds - now()))
        if wrapper.poll() is not None:
            raise BenchError(f"pelto-service ended during the idle run (status {wrapper.returncode})")
        status = proc_status(host_pid)
        cpu = cpu_ns(host_pid)
        elapsed = now() - started
        rss_now = int(status["VmRSS"].split()[0])
        hwm = int(status["VmHWM"].split()[0])
        os.kill(host_pid, signal.SIGTERM)
        wrapper.wait(timeout=10)
    finally:
        if wrapper.poll() is None:
            os.kill(host_pid, signal.SIGKILL)
            wrapper.wait()
        if child_pid:
            kill_by_pid(child_pid, str(child))
    text = log.read_text()
    if text.count("startar ") != 1 or "avslutades" in text:
        raise BenchError(f"the idle program did not stay up for the whole run; log:\n{text}")
    result = {"hwm_kib": hwm, "rss_kib": rss_now, "cpu_s": cpu / 1e9, "elapsed_s": elapsed}
    result["cpu_percent"] = 100.0 * result["cpu_s"] / elapsed
    result["settled_percent"] = 100.0 * (cpu - settled_cpu) / 1e9 / (started + elapsed - settled_at)
    result["settled_after_s"] = settled_after
    result["wakeups"] = int(status["voluntary_ctxt_switches"])
    if with_gnu_time:
        result["gnu_time"] = parse_gnu_time(time_file)
        if "maxrss_kib" not in result["gnu_time"]:
            raise BenchError(f"/usr/bin/time reported nothing usable:\n{time_file.read_text()}")
    return result


# ---------------------------------------------------------------------------------------------
# 2. Throughput: 1 GiB of a program's standard output into a file on disk


def first_line_length(path):
    with open(path, "rb") as f:
        line = f.readline()
    return len(line) if line.endswith(b"\n") else None


def watch_output(path, started, skip_first_line, timeout=600):
    """Follows the file until it holds the program's whole GiB.

    Returns (first, full): the seconds from the launch until the program's first bytes are in
    the file and until its last are. A host's own first line ("startar ...") is not counted.
    """
    offset = None if skip_first_line else 0
    first = None
    deadline = started + timeout
    while True:
        t = now()
        try:
            size = os.stat(path).st_size
        except FileNotFoundError:
            size = 0
        if offset is None and size > 0:
            offset = first_line_length(path)
        if offset is not None:
            if first is None and size > offset:
                first = t
            if size >= offset + GIB:
                return first - started, t - started, offset
        if t > deadline:
            raise BenchError(f"{path} did not reach 1 GiB in {timeout} s (size {size})")
        time.sleep(POLL)


def tail(path, size=4096):
    with open(path, "rb") as f:
        f.seek(max(0, os.stat(path).st_size - size))
        return f.read().decode("utf-8", "replace")


def run_direct(child, folder, prefix=b""):
    """`pelto-testchild spew 1073741824 > file`; with a prefix, the file holds it first."""
    out = folder / "direct.out"
    fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)  # the shell's "> file"
    os.write(fd, prefix)
    started = now()
    proc = subprocess.Popen([str(child), "spew", str(GIB)], stdin=subprocess.DEVNULL, stdout=fd)
    os.close(fd)
    try:
        first, full, _ = watch_output(out, started, skip_first_line=bool(prefix))
        proc.wait(timeout=60)
        ended = now() - started
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    if proc.returncode != 0 or os.stat(out).st_size != len(prefix) + GIB:
        raise BenchError(f"the direct run went wrong (exit {proc.returncode})")
    return {"first": first, "full": full, "ended": ended, "file": out}


def host_first_line(child):
    """A line as long as the host's "startar" line, the first line of its log."""
    stamp = time.strftime("%Y-%m-%d %H:%M:%S")
    return f"[pelto-service {stamp}] startar {child} spew {GIB}\n".encode()


def follow_supervisor(argv, env, output_path, log, skip_first_line, what_ends, ended_check):
    """Launches a supervisor, follows its program's output in log until the whole GiB is there
    and the end is logged, then stops the supervisor with SIGTERM."""
    output = open(output_path, "wb")
    started = now()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=output, stderr=output)
    output.close()
    try:
        first, full, header = watch_output(log, started, skip_first_line)
        wait_until(what_ends, ended_check, 60)
        ended = now() - started
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return {"first": first, "full": full, "ended": ended, "file": log, "header": header}


def run_pelto(host, child, folder):
    program_data = folder / "ProgramData"
    log = write_services(program_data, child, ["spew", str(GIB)])
    host_output = folder / "host-output.txt"
    # The host notices the end within its poll interval and restarts the program a second later:
    # it is ended as soon as the end is logged.
    result = follow_supervisor([str(host), "kassa", "--console"], host_env(program_data),
                               host_output, log, True, "the host's \"avslutades\" line",
                               lambda: "avslutades" in tail(log))
    text_after = tail(log, 1024)
    if "avslutades: exit code: 0" not in text_after or os.stat(log).st_size < result["header"] + GIB:
        raise BenchError(f"the pelto-service run went wrong; end of the log:\n{text_after}")
    if os.path.getsize(host_output) != 0:
        raise BenchError("pelto-service wrote to its own output")
    return result


SUPERVISORD_CONF = """\
[supervisord]
nodaemon=true
logfile={folder}/supervisord.log
logfile_maxbytes=0
pidfile={folder}/supervisord.pid
childlogdir={folder}

[unix_http_server]
file={folder}/supervisor.sock

[rpcinterface:supervisor]
supervisor.rpcinterface_factory = supervisor.rpcinterface:make_main_rpcinterface

[program:x]
command={child} spew {bytes}
directory={folder}
stdout_logfile={folder}/x.log
stdout_logfile_maxbytes=0
stdout_logfile_backups=0
stderr_logfile={folder}/x.err
stderr_logfile_maxbytes=0
autostart=true
autorestart=false
; without these a program that ends within a second counts as a failed start and is retried
startsecs=0
startretries=0
"""


def run_supervisord(child, folder):
    conf = folder / "supervisord.conf"
    conf.write_text(SUPERVISORD_CONF.format(folder=folder, child=child, bytes=GIB))
    own_log = folder / "supervisord.log"
    log = folder / "x.log"
    result = follow_supervisor(["/usr/bin/supervisord", "-n", "-c", str(conf)], None,
                               folder / "supervisord-output.txt", log, False,
                               "supervisord's \"exited: x\" line",
                               lambda: own_log.exists() and "exited: x" in own_log.read_text())
    if os.stat(log).st_size != GIB or "exit status 0" not in own_log.read_text():
        raise BenchError(f"the supervisord run went wrong:\n{own_log.read_text()}")
    return result


METHODS = ["direct", "direct after a line", "pelto-service", "supervisord"]


def measure_throughput(host, child, work, runs):
    methods = {
        "direct": lambda folder: run_direct(child, folder),
        # The host's log starts with its "startar" line, so the program's large writes do not
        # begin at the start of a page; the same file with a line of that length in front
        # shows what that alone costs.
        "direct after a line": lambda folder: run_direct(child, folder, host_first_line(child)),
        "pelto-service": lambda folder: run_pelto(host, child, folder),
        "supervisord": lambda folder: run_supervisord(child, folder),
    }
    results = {name: [] for name in METHODS}

    def one(name, folder):
        os.sync()  # start each run with no other run's data still being written back
        # Memory that has been free for a few seconds may have gone back to the hypervisor (a
        # virtual machine's balloon with free page reporting), and touching it again costs far
        # more than the write itself. An untimed GiB just before each run frees page cache that
        # the timed run then reuses, so that every method starts from the same warm memory.
        warm_up = run_direct(child, fresh_folder(work / "warm-up"))
        os.unlink(warm_up["file"])
        result = methods[name](fresh_folder(folder))
        os.unlink(result["file"])
        shutil.rmtree(folder)
        return result

    for round_number in range(runs):
        # A different order each round, so that no method always follows the same one.
        shift = round_number % len(METHODS)
        for name in METHODS[shift:] + METHODS[:shift]:
            r = one(name, work / f"run-{round_number + 1}")
            results[name].append(r)
            print(f"  run {round_number + 1} {name:19} last byte in the file after {r['full']:.3f} s "
                  f"(write phase {r['full'] - r['first']:.3f} s, end seen after {r['ended']:.3f} s)",
                  flush=True)
    summary = {}
    for name, rs in results.items():
        summary[name] = {
            "full": statistics.median(r["full"] for r in rs),
            "best": min(r["full"] for r in rs),
            "write": statistics.median(r["full"] - r["first"] for r in rs),
            "ended": statistics.median(r["ended"] for r in rs),
        }
    return summary


# ---------------------------------------------------------------------------------------------
# Report


def machine_description(work):
    cpu = "?"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mount = subprocess.run(["findmnt", "-n", "-o", "SOURCE,FSTYPE", "-T", str(work)],
                           capture_output=True, text=True).stdout.split()
    disk = " ".join(mount) if mount else "?"
    if mount and mount[0].startswith("/dev/"):
        device = os.path.basename(mount[0]).rstrip("0123456789") or os.path.basename(mount[0])
        rotational = Path(f"/sys/block/{device}/queue/rotational")
        if device.startswith("vd"):
            disk += " (virtio virtual disk"
            if rotational.exists():
                disk += f", reports rotational={rotational.read_text().strip()}"
            disk += ")"
        elif rotational.exists():
            disk += " (SSD)" if rotational.read_text().strip() == "0" else " (rotating disk)"
    memory = int(os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / (1 << 30))
    return (f"{os.cpu_count()} cores (nproc {len(os.sched_getaffinity(0))}), {cpu}, {memory} GiB, "
            f"Linux {platform.release()}, work folder on {disk}")


def met(ok):
    return "met" if ok else "MISSED"


def print_against_row(idle, against):
    """The footprint of the other build beside this one's, for what a change cost."""
    if against is None:
        return
    name, other = against
    print(f"| the same with {name}: peak resident memory; CPU time | {other['hwm_kib']} KiB "
          f"({idle['hwm_kib'] - other['hwm_kib']:+d} KiB here); {other['cpu_s'] * 1000:.1f} ms = "
          f"{other['cpu_percent']:.4f} % ({other['settled_percent']:.4f} % after the first "
          f"{other['settled_after_s']:g} s; {(idle['cpu_s'] - other['cpu_s']) * 1000:+.1f} ms "
          f"here) | | |")


def print_idle_rows(idle, against):
    print("| measure | figure | target | |")
    print("| --- | --- | --- | --- |")
    print(f"| peak resident memory (VmHWM), idle child, as the preset links it | {idle['hwm_kib']} KiB "
          f"({idle['hwm_kib'] / 1024:.2f} MiB) | {RSS_TARGET} | {met(idle['hwm_kib'] <= RSS_TARGET_KIB)} |")
    print(f"| CPU time (user+sys) over {idle['elapsed_s']:.0f} s from its start, idle child | "
          f"{idle['cpu_s'] * 1000:.1f} ms = {idle['cpu_percent']:.4f} % of one core "
          f"({idle['settled_percent']:.4f} % after the first {idle['settled_after_s']:g} s) | "
          f"at most 0.05 % | {met(idle['cpu_percent'] <= CPU_TARGET_PERCENT)} |")
    print_against_row(idle, against)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, type=Path, help="folder with pelto-service")
    parser.add_argument("--tools", required=True, type=Path, help="folder with pelto-testchild")
    parser.add_argument("--work", required=True, type=Path,
                        help="scratch folder on the disk under test")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--variant", action="append", default=[], metavar="NAME=BIN",
                        help="another build of pelto-service whose resident memory to show")
    parser.add_argument("--variant-seconds", type=float, default=5)
    parser.add_argument("--against", metavar="NAME=BIN",
                        help="another build of pelto-service (an earlier commit) whose memory and "
                             "idle CPU to measure the same way, one run after the other")
    parser.add_argument("--idle-only", action="store_true",
                        help="measure the idle footprint alone, without the throughput runs")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    host = (args.bin / "pelto-service").resolve()
    child = (args.tools / "pelto-testchild").resolve()
    work = args.work.resolve()
    for program in (host, child):
        if not os.access(program, os.X_OK):
            raise BenchError(f"{program} is missing; build it first")
    fresh_folder(work)

    print(f"machine: {machine_description(work)}", flush=True)
    print(f"\n1. pelto-service supervising `pelto-testchild sleep 3600` for "
          f"{args.idle_seconds:g} s", flush=True)
    idle = measure_idle(host, child, work / "idle", args.idle_seconds)
    gnu = idle["gnu_time"]
    print(f"  peak resident {idle['hwm_kib']} KiB (VmHWM), CPU {idle['cpu_s'] * 1000:.2f} ms in "
          f"{idle['elapsed_s']:.1f} s; /usr/bin/time: max RSS {gnu['maxrss_kib']} KiB, "
          f"user {gnu['user']:.2f} s, sys {gnu['sys']:.2f} s, {gnu.get('signal', 'no signal line')}",
          flush=True)
    print(f"  after the first {idle['settled_after_s']:g} s: {idle['settled_percent']:.4f} % of one core; "
          f"{idle['wakeups']} wake-ups in all", flush=True)

    against = None
    if args.against:
        name, _, folder = args.against.partition("=")
        against_host = (Path(folder) / "pelto-service").resolve()
        if not os.access(against_host, os.X_OK):
            raise BenchError(f"{against_host} is missing; build it first")
        print(f"\n1b. the same with {name}", flush=True)
        against = (name, measure_idle(against_host, child, work / "against", args.idle_seconds))
        print(f"  peak resident {against[1]['hwm_kib']} KiB (VmHWM), CPU "
              f"{against[1]['cpu_s'] * 1000:.2f} ms", flush=True)

    if args.idle_only:
        print("\n## Results\n")
        print(f"Machine: {machine_description(work)}\n")
        print_idle_rows(idle, against)
        shutil.rmtree(work, ignore_errors=True)
        return 0

    variants = []
    for spec in args.variant:
        name, _, folder = spec.partition("=")
        variant_host = (Path(folder) / "pelto-service").resolve()
        if not os.access(variant_host, os.X_OK):
            variants.append((name, None))
            continue
        v = measure_idle(variant_host, child, work / f"variant-{name}", args.variant_seconds,
                         with_gnu_time=False)
        variants.append((name, v))

    print(f"\n2. 1 GiB of standard output into a file in {work}, {args.runs} runs each", flush=True)
    through = measure_throughput(host, child, work, args.runs)

    direct = through["direct"]
    pelto = through["pelto-service"]
    mib = GIB / (1 << 20)
    rss_ok = idle["hwm_kib"] <= RSS_TARGET_KIB
    cpu_ok = idle["cpu_percent"] <= CPU_TARGET_PERCENT
    ratio = direct["full"] / pelto["full"]
    ratio_ok = ratio >= THROUGHPUT_TARGET

    print("\n## Results\n")
    print(f"Machine: {machine_description(work)}\n")
    print("| measure | figure | target | |")
    print("| --- | --- | --- | --- |")
    print(f"| peak resident memory (VmHWM), idle child, as the preset links it | {idle['hwm_kib']} KiB "
          f"({idle['hwm_kib'] / 1024:.2f} MiB) | {RSS_TARGET} | {met(rss_ok)} |")
    print(f"| CPU time (user+sys) over {idle['elapsed_s']:.0f} s from its start, idle child | "
          f"{idle['cpu_s'] * 1000:.1f} ms = {idle['cpu_percent']:.4f} % of one core "
          f"({idle['settled_percent']:.4f} % after the first {idle['settled_after_s']:g} s) | "
          f"at most 0.05 % | {met(cpu_ok)} |")
    print_against_row(idle, against)
    print(f"| 1 GiB into the host log, speed against `spew > file` (median of {args.runs}, "
          f"launch to last byte) | {ratio * 100:.1f} % | at least 90 % | {met(ratio_ok)} |")
    same_offset = through["direct after a line"]["full"] / pelto["full"]
    print(f"| the same, against a file that holds a line as long as the host's first line "
          f"| {same_offset * 100:.1f} % | at least 90 % | {met(same_offset >= THROUGHPUT_TARGET)} |")
    for name, v in variants:
        if v is None:
            print(f"| peak resident memory, linked {name} | does not link here | {RSS_TARGET} | |")
        else:
            print(f"| peak resident memory, linked {name} | {v['hwm_kib']} KiB "
                  f"({v['hwm_kib'] / 1024:.2f} MiB) | {RSS_TARGET} "
                  f"| {met(v['hwm_kib'] <= RSS_TARGET_KIB)} |")

    print(f"\n1 GiB of `pelto-testchild spew` output into a file, {args.runs} runs each: seconds from "
          "the launch of the command until the last byte is in the file (median and best), the "
          "write phase alone (first byte to last byte in the file, median) and until the end was "
          "noticed (the program's exit, or the host's or supervisord's line about it, median):\n")
    print("| how | launch to last byte | MiB/s | against direct | best | best against direct's best "
          "| write phase | MiB/s | end noticed |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- | --- |")
    labels = {
        "direct": "`spew 1073741824 > file`",
        "direct after a line": "the same, after a line as long as the host's first",
        "pelto-service": "pelto-service host log",
        "supervisord": "supervisord `stdout_logfile`",
    }
    for name in METHODS:
        m = through[name]
        print(f"| {labels[name]} | {m['full']:.3f} s | {mib / m['full']:.0f} | "
              f"{direct['full'] / m['full'] * 100:.0f} % | {m['best']:.3f} s | "
              f"{direct['best'] / m['best'] * 100:.0f} % | {m['write']:.3f} s | "
              f"{mib / m['write']:.0f} | {m['ended']:.3f} s |")
    print()
    print(f"rss {met(rss_ok)}, idle cpu {met(cpu_ok)}, log throughput {met(ratio_ok)}")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BenchError as error:
        print(f"bench: {error}", file=sys.stderr)
        sys.exit(1)
