"""pelto-display against Debian's `chromium --kiosk` on the same customer page from the same local
till server (tests/till_server.py): the time from the launch of the process to the page's `load`
event (the page reports it to the server), and the memory of all the program's processes once the
page is shown (sums of Pss, of private pages (Uss) and of Rss, and the same for each part of the
program: the display's own process, its zygotes and renderer; Chromium's browser, GPU, utility,
zygote and renderer processes). Memory is also read on the example till server's page
(examples/example-till-server) and on a page that holds 50 MiB of its own.

Each program runs alone with respect to its engine: it runs on private copies of the engine's
files (bench/display/private_engine.py), so that other programs that use the same engine on the
machine at the time (other displays, a test suite) share none of its pages. With --system-files
it runs on the installed files instead; a run during which another process maps them is then
told loudly and its figures are marked. Prints a results table."""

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
sys.path.insert(0, str(ROOT / "tests" / "display"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench_pages  # noqa: E402
import engine_processes  # noqa: E402
import memory_parts  # noqa: E402
import private_engine  # noqa: E402
import till_server  # noqa: E402
from example_server import ExampleServer  # noqa: E402
from pelto_testing import start_x_server, unwind_on_sigterm  # noqa: E402

START_TARGET = 0.9
MEMORY_TARGET = 0.5

RECEIPT = "receipt"
EXAMPLE = "example"
HEAVY = bench_pages.HOLDS_50_MIB
PAGE_NAMES = {RECEIPT: "the tests' receipt page", EXAMPLE: "the example till server's page",
              HEAVY: "a page holding 50 MiB"}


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


class Program:
    """How one program is started, and which files of its engine it maps."""

    def __init__(self, name, command, env, engine_files, installed=()):
        self.name, self.command, self.env, self.engine_files = name, command, env, engine_files
        self.installed = installed  # installed engine files that a run on copies must not map


def read_memory(process, program):
    """The parts of the program's processes and who else maps its engine's files."""
    pids = processes_of(process.pid)
    engine = engine_processes.engine(process.pid) if program.name == "pelto-display" else None
    parts = memory_parts.parts(pids, process.pid, engine)
    strays = [pid for pid in pids if memory_parts.maps_any(pid, program.installed)]
    if strays:
        sys.exit(f"bench: {program.name} maps installed engine files despite its copies (processes {strays})")
    return {"pss": sum(p["pss"] for p in parts), "uss": sum(p["uss"] for p in parts),
            "rss": sum(p["rss"] for p in parts), "processes": len(parts), "parts": parts,
            "sharers": memory_parts.sharers(program.engine_files, set(pids)),
            "largest": memory_parts.largest_mappings(pids, 8)}


def one_run(program, page, servers, settle):
    server, example = servers
    if page == EXAMPLE:
        fetches = example.receipt_fetches()
    else:
        server.mode = till_server.RECEIPT if page == RECEIPT else page
        loads_before = len(server.beacons("load"))
    started = time.monotonic()
    process = subprocess.Popen(program.command[page], env=program.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = started + 120
        while (not example.wait_for_fetch_after(fetches, timeout=0) if page == EXAMPLE
               else len(server.beacons("load")) == loads_before):
            if process.poll() is not None or time.monotonic() > deadline:
                sys.exit(f"bench: {program.name} did not show {PAGE_NAMES[page]} (exit {process.poll()})")
            time.sleep(0.002)
        if page == EXAMPLE:
            start = None
        else:
            start = [r.at for r in server.log if r.path == "/beacon" and r.query.get("event") == "load"][-1] - started
        time.sleep(settle)
        return dict(read_memory(process, program), start=start)
    finally:
        kill_session(process)


def programs(options, scratch, servers):
    """The two programs, each on private copies of its engine's files unless told otherwise."""
    server, example = servers
    root = os.geteuid() == 0
    base = dict(os.environ, DISPLAY=options.display)
    base.pop("WAYLAND_DISPLAY", None)
    display_env, chromium_env, wrapper = dict(base), dict(base), "chromium"
    qt_files = memory_parts.QT_ENGINE_FILES
    chromium_files = memory_parts.CHROMIUM_FILES
    qt_installed = chromium_installed = ()
    if not options.system_files:
        print("bench: copying the engines' files (each program maps copies no other process maps)", flush=True)
        display_env.update(private_engine.qt_engine(Path(options.bin) / "pelto-display", scratch / "qt-engine"))
        extra, wrapper = private_engine.chromium(scratch / "chromium-engine")
        chromium_env.update(extra)
        qt_installed, chromium_installed = private_engine.QT_INSTALLED, private_engine.CHROMIUM_INSTALLED
        # Only the program itself is given the copies: whatever maps them is its own (Chromium's
        # crash handler, which leaves the session and is not counted, maps its copied libraries).
        qt_files = chromium_files = ()
    configs = {}
    for page, port in ((RECEIPT, server.port), (HEAVY, server.port), (EXAMPLE, example.port)):
        configs[page] = scratch / f"display-{page}.json"
        configs[page].write_text(json.dumps({"port": port}))
    addresses = {RECEIPT: f"http://127.0.0.1:{server.port}/customer", EXAMPLE: example.address}
    addresses[HEAVY] = addresses[RECEIPT]
    display = Program("pelto-display", {page: [str(Path(options.bin) / "pelto-display"), "--config",
                                               str(configs[page])] for page in configs},
                      display_env, qt_files, qt_installed)
    chromium = Program("chromium --kiosk", {}, chromium_env, chromium_files, chromium_installed)
    for page, address in addresses.items():
        chromium.command[page] = [wrapper, "--kiosk", "--no-first-run", "--password-store=basic", address]
        if root:  # Chromium will not start as root with its sandbox; the display turns it off itself
            chromium.command[page].insert(1, "--no-sandbox")
    return [display, chromium]


def with_fresh_data(program, data):
    """The program with browser data of its own that does not exist yet, as on a till's first start."""
    data.mkdir()
    fresh = Program(program.name, dict(program.command), dict(program.env), program.engine_files,
                    program.installed)
    if program.name == "pelto-display":
        fresh.env["LOCALAPPDATA"] = str(data)
    else:
        fresh.command = {page: words[:-1] + [f"--user-data-dir={data}", words[-1]]
                         for page, words in program.command.items()}
    return fresh


def mib(kib):
    return f"{kib / 1024:.0f} MiB"


def print_tables(results, options):
    ours, theirs = "pelto-display", "chromium --kiosk"

    def values(name, page, key):
        return [r[key] for r in results[page][name]]

    def median(name, page, key):
        return statistics.median(values(name, page, key))

    def shared(name, page):
        return sum(1 for r in results[page][name] if r["sharers"])

    print()
    print(f"{options.runs} runs each, alternating which goes first; medians (best run in brackets);"
          f" {'installed engine files' if options.system_files else 'each program on private copies of its engine files'}:")
    print()
    print("| page | program | launch to `load` | Pss sum | Uss sum | Rss sum | processes | alone |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for page in results:
        for name in (ours, theirs):
            start = "—" if page == EXAMPLE else (
                f"{median(name, page, 'start'):.3f} s ({min(values(name, page, 'start')):.3f} s)")
            marks = shared(name, page)
            alone = "yes" if not marks else f"**NO: shared in {marks} of {options.runs} runs**"
            print(f"| {PAGE_NAMES[page]} | `{name}` | {start} | {mib(median(name, page, 'pss'))} "
                  f"({mib(min(values(name, page, 'pss')))}) | {mib(median(name, page, 'uss'))} | "
                  f"{mib(median(name, page, 'rss'))} | {median(name, page, 'processes'):.0f} | {alone} |")
    print()
    for page in results:
        for name in (ours, theirs):
            by_part = {}
            for run in results[page][name]:
                for part, figures in _summed_by_part(run["parts"]).items():
                    by_part.setdefault(part, []).append(figures)
            print(f"{name} on {PAGE_NAMES[page]}, by part (medians over the runs; n processes of the part):")
            print()
            print("| part | Pss | Uss | Rss |")
            print("| --- | --- | --- | --- |")
            for part, runs in sorted(by_part.items(), key=lambda item: -statistics.median(f["pss"] for f in item[1])):
                count = statistics.median(f["count"] for f in runs)
                print(f"| {part} ({count:.0f}) | {statistics.median(f['pss'] for f in runs) / 1024:.1f} MiB | "
                      f"{statistics.median(f['uss'] for f in runs) / 1024:.1f} MiB | "
                      f"{statistics.median(f['rss'] for f in runs) / 1024:.1f} MiB |")
            last = results[page][name][-1]["largest"]
            print()
            print("largest mappings of the last run (Pss, private): " + "; ".join(
                f"{Path(n).name if n.startswith('/') else n} {p / 1024:.1f} / {u / 1024:.1f} MiB" for n, p, u in last))
            print()
    print("| measure | pelto-display against chromium --kiosk | target | |")
    print("| --- | --- | --- | --- |")
    start_ratio = median(ours, RECEIPT, "start") / median(theirs, RECEIPT, "start")
    print(f"| launch to `load`, medians | {start_ratio:.2f} × | at most {START_TARGET} × | "
          f"{'met' if start_ratio <= START_TARGET else 'MISSED'} |")
    for page in results:
        ratio = median(ours, page, "pss") / median(theirs, page, "pss")
        trusted = not shared(ours, page) and not shared(theirs, page)
        verdict = ("met" if ratio <= MEMORY_TARGET else "MISSED") if trusted else "not alone: no verdict"
        print(f"| Pss sum on {PAGE_NAMES[page]}, medians | {ratio:.2f} × | at most {MEMORY_TARGET} × | {verdict} |")


def _summed_by_part(parts):
    summed = {}
    for p in parts:
        entry = summed.setdefault(p["part"], {"pss": 0, "uss": 0, "rss": 0, "count": 0})
        for key in ("pss", "uss", "rss"):
            entry[key] += p[key]
        entry["count"] += 1
    return summed


def main():
    unwind_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds after the page is shown before memory is read")
    parser.add_argument("--pages", default=",".join((RECEIPT, EXAMPLE, HEAVY)),
                        help=f"which pages, of {RECEIPT}, {EXAMPLE}, {HEAVY} ({RECEIPT} is always measured)")
    parser.add_argument("--system-files", action="store_true",
                        help="run on the installed engine files; runs that share them are marked")
    options = parser.parse_args()
    pages = [RECEIPT] + [p for p in options.pages.split(",") if p in PAGE_NAMES and p != RECEIPT]

    xvfb, options.display = start_x_server()
    scratch = Path(tempfile.mkdtemp(prefix="pelto-bench-display-", dir=ROOT / "build"))
    server = till_server.TillServer(till_server.RECEIPT)
    example = ExampleServer(scratch)
    servers = (server, example)
    results = {page: {"pelto-display": [], "chromium --kiosk": []} for page in pages}
    try:
        both = programs(options, scratch, servers)
        for page in pages:
            for run in range(options.runs):
                order = both if run % 2 == 0 else list(reversed(both))
                for program in order:
                    fresh = with_fresh_data(program, scratch / f"{page}-run{run}-{program.name.split()[0]}")
                    result = one_run(fresh, page, servers, options.settle)
                    results[page][program.name].append(result)
                    start = "" if result["start"] is None else f"load after {result['start']:.3f} s, "
                    print(f"bench: {PAGE_NAMES[page]}, run {run + 1} {program.name}: {start}"
                          f"Pss {result['pss'] / 1024:.1f} MiB, Uss {result['uss'] / 1024:.1f} MiB, "
                          f"Rss {result['rss'] / 1024:.1f} MiB, {result['processes']} processes", flush=True)
                    if result["sharers"]:
                        names = ", ".join(sorted({n for _, n in result["sharers"]}))
                        print(f"bench: WARNING: {len(result['sharers'])} other processes ({names}) mapped "
                              f"{program.name}'s engine files during this run: its Pss is smaller than "
                              "alone by an amount that depends on them; the figure is marked", flush=True)
    finally:
        server.close()
        example.close()
        xvfb.terminate()
        xvfb.wait(timeout=30)
        shutil.rmtree(scratch, ignore_errors=True)
    print_tables(results, options)


if __name__ == "__main__":
    main()
