#!/usr/bin/python3
"""The display against faults of its own web engine (Linux), side by side with Debian's
`chromium --kiosk` on the same page from the same till server (tests/till_server.py), and the
cost of the page probe that finds a hung page.

1. Fault to page back: the customer page is shown; then its renderer is killed (SIGKILL), or the
   page hangs in script 2 s after its load (the server's hang-after-marker page, which the server
   stops serving once it has hung), or the till server goes down, the renderer is killed and the
   server is up again 4 s later. The time is from the fault (the kill; the page's own report
   just before its loop; the server up again) to the `load` report of a new document. A program
   that has not shown the page again after `--give-up` seconds is written as not back.
2. The probe's cost: two displays at once for `--cpu-seconds` (600), each on its own X server and
   till server showing the customer page: this tree's, and one built from `--without` (the commit
   before the engine recovery, built aside in build/bench-noprobe from a worktree of its own), which
   has no probe. The figure is the CPU time (user and system) of all of each display's processes
   over that time, from /proc/PID/stat, taken from 30 s after the page's load on.

  bench/display/engine_faults.py --bin build/linux/bin --without-bin build/bench-noprobe/bin
                                 [--runs 3] [--cpu-seconds 600] [--give-up 60]
                                 [--without-env NAME=VALUE ...] [--cpu-page animated]

--runs 0 measures the CPU alone. --without-env gives the --without-bin display variables of its
own (the same build as it was before a change of its switches: --without-bin build/linux/bin
--without-env QT_QUICK_BACKEND=rhi draws with OpenGL again). --cpu-page animated measures the CPU
on a page where something always moves (bench_pages.py) instead of the customer page.

Scratch files in build/bench-engine-faults (removed at the end). Not a test.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "tests" / "display")]

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench_pages  # noqa: E402
import till_server  # noqa: E402
from engine_processes import cpu_seconds  # noqa: E402
from measure import kill_session  # noqa: E402
from pelto_testing import unwind_on_sigterm, x_server  # noqa: E402

SCRATCH = ROOT / "build" / "bench-engine-faults"
WITHOUT = "the build of --without-bin"
# The renderer killed while the till server is down, the server up again this long after.
SERVER_DOWN = "renderer killed, server down"
DOWN_SECONDS = 4


def session_processes(leader):
    """pid -> (parent, command line) of the live processes in the session the launch began."""
    found = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if int(fields[3]) == leader and fields[0] != "Z":
            found[int(entry.name)] = (int(fields[1]), command)
    return found


def page_renderers(name, leader):
    processes = session_processes(leader)
    if name == "pelto-display":
        # Forked by a zygote, with the zygote's command line: told by their parent.
        return [pid for pid, (parent, _) in processes.items() if parent != leader and pid != leader]
    return [pid for pid, (_, command) in processes.items()
            if "--type=renderer" in command and "--extension-process" not in command]


def launch(name, options, display, server, data):
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    address = f"http://127.0.0.1:{server.port}/customer"
    if name == "chromium --kiosk":
        command = ["chromium", "--kiosk", f"--user-data-dir={data}", "--no-first-run",
                   "--password-store=basic", address]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
    else:
        config = data / "display.json"
        data.mkdir(parents=True, exist_ok=True)
        config.write_text(json.dumps({"port": server.port, "retrySeconds": 1}))
        env.update(LOCALAPPDATA=str(data))
        if name == WITHOUT:
            env.update(variable.split("=", 1) for variable in options.without_env)
        program = options.without_bin if name == WITHOUT else options.bin
        # Absolute: the program starts in the scratch folder.
        command = [str(Path(program).resolve() / "pelto-display"), "--config", str(config)]
    with open(data.parent / f"{data.name}.stderr", "wb") as errors:
        return subprocess.Popen(command, env=env, cwd=SCRATCH, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=errors, start_new_session=True)


def wait(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return None


def loaded_after(server, earlier):
    for request in server.requests("/beacon", method="POST"):
        if request.query["event"] == "load" and request.query["doc"] not in earlier:
            return request.at
    return None


def one_fault(name, fault, options, display, run):
    server = till_server.TillServer(till_server.HANG_AFTER_MARKER if fault == "page hangs"
                                    else till_server.RECEIPT)
    process = launch(name, options, display, server, SCRATCH / f"{fault}-{run}-{name.split()[0]}")
    try:
        if not wait(lambda: loaded_after(server, set()), 60):
            raise SystemExit(f"bench: {name} never showed the page: " +
                             (SCRATCH / f"{fault}-{run}-{name.split()[0]}.stderr").read_text())
        if fault == "page hangs":
            hang = wait(lambda: next((r.at for r in server.requests("/beacon", method="POST")
                                      if r.query["event"] == "hang"), None), 30)
            server.mode = till_server.RECEIPT
            began = hang
        else:
            time.sleep(1)
            if fault == SERVER_DOWN:
                server.down()
            victims = page_renderers(name, process.pid)
            for pid in victims:
                os.kill(pid, signal.SIGKILL)
            began = time.monotonic()
            if fault == SERVER_DOWN:
                time.sleep(DOWN_SECONDS)
                server.up()
                began = time.monotonic()
        earlier = set(server.documents())
        back = wait(lambda: loaded_after(server, earlier), options.give_up)
        return None if back is None else back - began
    finally:
        kill_session(process)
        server.close()


def probe_cost(options, displays):
    """CPU seconds of each display's processes over the measuring time, both at once."""
    runs = {}
    for name, display in zip(("this tree", WITHOUT), displays):
        server = till_server.TillServer(options.cpu_page)
        runs[name] = (server, launch(name, options, display, server, SCRATCH / f"cpu-{name.split()[0]}"))
    try:
        for name, (server, process) in runs.items():
            if not wait(lambda: loaded_after(server, set()), 60):
                raise SystemExit(f"bench: the display {name} never showed the page")
        time.sleep(30)
        start = {name: cpu_seconds(session_processes(p.pid)) for name, (_, p) in runs.items()}
        began = time.monotonic()
        time.sleep(options.cpu_seconds)
        spent = time.monotonic() - began
        result = {}
        for name, (server, process) in runs.items():
            processes = session_processes(process.pid)
            used = cpu_seconds(processes) - start[name]
            result[name] = {"cpu_s": used, "share": used / spent, "processes": len(processes),
                            "documents": len(server.documents())}
        return result, spent
    finally:
        for server, process in runs.values():
            kill_session(process)
            server.close()


def main():
    unwind_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--without-bin", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpu-seconds", type=float, default=600)
    parser.add_argument("--give-up", type=float, default=60)
    # What --without-bin lacks, for the table: the probe at first, later the page's own check.
    parser.add_argument("--without-name", default="without probe")
    parser.add_argument("--without-env", action="append", default=[], metavar="NAME=VALUE",
                        help="a variable of the --without-bin display's environment")
    parser.add_argument("--cpu-page", default=till_server.RECEIPT,
                        choices=[till_server.RECEIPT, bench_pages.ANIMATED])
    options = parser.parse_args()
    shutil.rmtree(SCRATCH, ignore_errors=True)
    SCRATCH.mkdir(parents=True)
    programs = ["pelto-display", "chromium --kiosk"]
    faults = ["renderer killed", "page hangs", SERVER_DOWN]
    times = {(n, f): [] for n in programs for f in faults}
    try:
        with x_server() as display:
            for run in range(options.runs):
                for fault in faults:
                    for name in programs if run % 2 == 0 else reversed(programs):
                        took = one_fault(name, fault, options, display, run)
                        times[(name, fault)].append(took)
                        shown = "not back" if took is None else f"{took:.1f} s"
                        print(f"bench: run {run + 1} {fault}, {name}: {shown}", flush=True)
        with x_server() as first, x_server() as second:
            cost, spent = probe_cost(options, (first, second))
    finally:
        if not os.environ.get("PELTO_BENCH_KEEP"):
            shutil.rmtree(SCRATCH, ignore_errors=True)

    if options.runs:
        print_fault_table(options, programs, faults, times)
    print()
    print(f"CPU of all the display's processes over {spent:.0f} s on the {options.cpu_page} page, both at once:")
    print()
    print("| display | CPU time | share of one core | processes | documents |")
    print("| --- | --- | --- | --- | --- |")
    for name, figures in cost.items():
        name = options.without_name if name == WITHOUT else name
        print(f"| {name} | {figures['cpu_s']:.2f} s | {100 * figures['share']:.3f} % | "
              f"{figures['processes']} | {figures['documents']} |")


def print_fault_table(options, programs, faults, times):
    print()
    print(f"Fault to the customer page back, {options.runs} runs each (median, slowest in brackets;"
          f" not back = nothing within {options.give_up:.0f} s):")
    print()
    print("| fault | " + " | ".join(programs) + " |")
    print("| --- | " + " | ".join("---" for _ in programs) + " |")
    for fault in faults:
        cells = []
        for name in programs:
            taken = times[(name, fault)]
            back = [t for t in taken if t is not None]
            if len(back) < len(taken):
                cells.append(f"not back in {len(taken) - len(back)} of {len(taken)}")
            else:
                cells.append(f"{statistics.median(back):.1f} s ({max(back):.1f} s)")
        print(f"| {fault} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
