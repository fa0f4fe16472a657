#!/usr/bin/python3
"""The display against a misbehaving till web server (Linux): for each fault of the tests' till
server (tests/till_server.py), pelto-display with retrySeconds 1 meets it from its start and
after a page without marker, for `--fault-seconds`; then the server serves the customer page.
Prints, per case, the page requests during the fault, the seconds from the mended server to the
customer page's `load` in a new document, the requests after that (none: it is not reloaded), and
the largest proportional set size (Pss) of all the display's processes during the fault, sampled
every half second, and the same once the page has been shown for `--settle-seconds` (5).

  bench/display/faults.py --bin build/linux/bin [--fault-seconds 20] [--settle-seconds 5]
                          [--faults huge-page ...]

Needs Xvfb; writes its scratch files to build/bench-faults (removed at the end). Not a test.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "display"), str(ROOT / "tests")]

import till_server  # noqa: E402
from pelto_testing import unwind_on_sigterm, wait_for, x_server  # noqa: E402
from soak import descendants, memory_kib as pss_and_private_kib  # noqa: E402

FAULTS = [till_server.ENDLESS_BODY, till_server.ENDLESS_HEADERS, till_server.REDIRECT_LOOP,
          till_server.HUGE_PAGE, till_server.GARBAGE, till_server.NO_CONTENT,
          till_server.NOT_MODIFIED, till_server.DOWNLOAD]


def memory_kib(pid):
    """The Pss of the process and of every process below it."""
    return sum(pss_and_private_kib(p)[0] for p in descendants(pid))


def run_case(program, display, work, fault, before, fault_seconds, settle_seconds):
    server = till_server.TillServer(till_server.DOWN)
    folder = work / f"{fault}-{before}"
    folder.mkdir(parents=True)
    config = folder / "display.json"
    config.write_text(json.dumps({"port": server.port, "retrySeconds": 1, "fullscreen": False,
                                  "width": 800, "height": 600}))
    env = dict(os.environ, DISPLAY=display, LOCALAPPDATA=str(folder / "local"))
    try:
        if before == "at start":
            server.up(fault)
        else:
            server.up(till_server.UNMARKED)
        process = subprocess.Popen([str(program), "--config", str(config)], env=env, cwd=folder,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            if before != "at start":
                wait_for(lambda: len(server.documents()) >= 2, what="a reload of the page without marker")
                server.up(fault)
            began = time.monotonic()
            before_fault = len(server.page_requests())
            peak = 0
            while time.monotonic() - began < fault_seconds:
                peak = max(peak, memory_kib(process.pid))
                time.sleep(0.5)
            alive = process.poll() is None
            during = len(server.page_requests()) - before_fault
            earlier = set(server.documents())
            server.mode = till_server.RECEIPT
            fixed = time.monotonic()
            shown = wait_for(lambda: next((b for b in server.beacons("load")
                                           if b["doc"] not in earlier and b["page"] == "/customer"), None),
                             timeout=120, what=f"the customer page after {fault}")
            recovered = time.monotonic() - fixed
            asked = len(server.page_requests())
            wait_for(lambda: any(b["doc"] == shown["doc"] and int(b["detail"]) >= settle_seconds
                                 for b in server.beacons("tick")), timeout=settle_seconds + 60,
                     what="the page shown for the settling time")
            return {"fault": fault, "before": before, "alive": alive and process.poll() is None,
                    "requests_during_fault": during, "recovery_s": round(recovered, 1),
                    "requests_after": len(server.page_requests()) - asked,
                    "peak_pss_mib": round(peak / 1024, 1),
                    "shown_pss_mib": round(memory_kib(process.pid) / 1024, 1)}
        finally:
            process.kill()
            process.wait(timeout=60)
    finally:
        server.close()


def main():
    unwind_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=str(ROOT / "build" / "linux" / "bin"))
    parser.add_argument("--fault-seconds", type=float, default=20)
    parser.add_argument("--settle-seconds", type=int, default=5,
                        help="how long the page is shown before its Pss is taken")
    parser.add_argument("--faults", nargs="*", default=FAULTS, choices=FAULTS)
    args = parser.parse_args()
    program = Path(args.bin).resolve() / "pelto-display"  # each case runs in a folder of its own
    work = ROOT / "build" / "bench-faults"
    shutil.rmtree(work, ignore_errors=True)
    results = []
    try:
        with x_server() as display:
            for fault in args.faults:
                for before in ("at start", "after a page without marker"):
                    results.append(run_case(program, display, work, fault, before, args.fault_seconds,
                                            args.settle_seconds))
                    print(json.dumps(results[-1]), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"\n{args.fault_seconds:g} s of each fault, retrySeconds 1:\n")
    print("| fault | display met it | page requests during the fault | customer page after the mend |"
          " requests after | peak Pss during the fault | Pss with the page shown |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    for r in results:
        print(f"| {r['fault']} | {r['before']} | {r['requests_during_fault']} | {r['recovery_s']} s |"
              f" {r['requests_after']} | {r['peak_pss_mib']} MiB | {r['shown_pss_mib']} MiB |")


if __name__ == "__main__":
    main()
