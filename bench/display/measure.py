"""pelto-display against Debian's `chromium --kiosk` on the same customer page from the same local
till server (tests/till_server.py): the time from the launch of the process to the page's `load`
event (the page reports it to the server), and the memory of all the program's processes once the
page is shown (sum of Pss from /proc/PID/smaps_rollup, Rss beside it). Prints a results table."""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests"))
import till_server  # noqa: E402
from pelto_testing import start_x_server  # noqa: E402

START_TARGET = 0.9
MEMORY_TARGET = 0.65


def processes_of(session):
    """Every process in the session that the launch began (the program and all it started)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[3]) == session:  # the session id
            found.append(int(entry))
    return found


def memory_of(pids):
    """Sums of Pss and Rss in KiB over the processes, and how many could be read."""
    pss = rss = counted = 0
    for pid in pids:
        try:
            text = Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue
        values = {}
        for line in text.splitlines()[1:]:
            name, _, rest = line.partition(":")
            values[name.strip()] = int(rest.split()[0])
        pss += values.get("Pss", 0)
        rss += values.get("Rss", 0)
        counted += 1
    return pss, rss, counted


def kill_session(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait(timeout=60)
    # Helpers that outlive the leader for a moment still carry its session id.
    deadline = time.monotonic() + 10
    while processes_of(process.pid) and time.monotonic() < deadline:
        for pid in processes_of(process.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)


def one_run(name, command, env, server, settle):
    loads_before = len(server.beacons("load"))
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = started + 120
        while len(server.beacons("load")) == loads_before:
            if process.poll() is not None or time.monotonic() > deadline:
                sys.exit(f"bench: {name} did not load the page (exit {process.poll()})")
            time.sleep(0.002)
        load = [r.at for r in server.log if r.path == "/beacon" and r.query.get("event") == "load"][-1]
        time.sleep(settle)
        pss, rss, count = memory_of(processes_of(process.pid))
        return {"start": load - started, "pss": pss, "rss": rss, "processes": count}
    finally:
        kill_session(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds after the load event before memory is read")
    options = parser.parse_args()

    xvfb, display = start_x_server()
    server = till_server.TillServer(till_server.RECEIPT)
    scratch = Path(tempfile.mkdtemp(prefix="pelto-bench-display-", dir=ROOT / "build"))
    address = f"http://127.0.0.1:{server.port}/customer"
    config = scratch / "display.json"
    config.write_text(json.dumps({"port": server.port}))
    root = os.geteuid() == 0
    results = {"pelto-display": [], "chromium --kiosk": []}
    try:
        for run in range(options.runs):
            order = list(results) if run % 2 == 0 else list(reversed(results))
            for name in order:
                # Every run starts with no browser data, as a till does on its first start.
                data = scratch / f"run{run}-{name.split()[0]}"
                data.mkdir()
                env = dict(os.environ, DISPLAY=display)
                env.pop("WAYLAND_DISPLAY", None)
                if name == "pelto-display":
                    env["LOCALAPPDATA"] = str(data)
                    command = [str(Path(options.bin) / "pelto-display"), "--config", str(config)]
                else:
                    command = ["chromium", "--kiosk", f"--user-data-dir={data}", "--no-first-run",
                               "--password-store=basic", address]
                    if root:
                        command.insert(1, "--no-sandbox")
                result = one_run(name, command, env, server, options.settle)
                results[name].append(result)
                print(f"bench: run {run + 1} {name}: load after {result['start']:.3f} s, "
                      f"Pss {result['pss'] / 1024:.1f} MiB, Rss {result['rss'] / 1024:.1f} MiB, "
                      f"{result['processes']} processes", flush=True)
    finally:
        server.close()
        xvfb.terminate()
        xvfb.wait(timeout=30)
        shutil.rmtree(scratch, ignore_errors=True)

    def median(name, key):
        return statistics.median(r[key] for r in results[name])

    def best(name, key):
        return min(r[key] for r in results[name])

    ours, theirs = "pelto-display", "chromium --kiosk"
    print()
    print(f"{options.runs} runs each, alternating which goes first; medians (best run in brackets):")
    print()
    print("| program | launch to `load` | Pss sum | Rss sum | processes |")
    print("| --- | --- | --- | --- | --- |")
    for name in results:
        print(f"| `{name}` | {median(name, 'start'):.3f} s ({best(name, 'start'):.3f} s) | "
              f"{median(name, 'pss') / 1024:.0f} MiB ({best(name, 'pss') / 1024:.0f} MiB) | "
              f"{median(name, 'rss') / 1024:.0f} MiB | {statistics.median(r['processes'] for r in results[name]):.0f} |")
    print()
    start_ratio = median(ours, "start") / median(theirs, "start")
    memory_ratio = median(ours, "pss") / median(theirs, "pss")
    print("| measure | pelto-display against chromium --kiosk | target | |")
    print("| --- | --- | --- | --- |")
    print(f"| launch to `load`, medians | {start_ratio:.2f} × | at most {START_TARGET} × | "
          f"{'met' if start_ratio <= START_TARGET else 'MISSED'} |")
    print(f"| Pss sum once shown, medians | {memory_ratio:.2f} × | at most {MEMORY_TARGET} × | "
          f"{'met' if memory_ratio <= MEMORY_TARGET else 'MISSED'} |")


if __name__ == "__main__":
    main()
