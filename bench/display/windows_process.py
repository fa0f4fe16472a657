#!/usr/bin/python3
"""The Windows display's own process under Wine, with the recording stand-in for the WebView2
loader (test-tools/webview2-recorder): the memory of the Linux process that runs pelto-display.exe
once it has created its web view and asked for the page, beside an idle Wine console program
(pelto-testchild.exe sleep) in the same prefix, which is what Wine itself costs a program.

What it means: on Windows the page, its renderer and the browser side run in the WebView2
Runtime's own processes (msedgewebview2.exe), which do not exist here; what is measured is the
display's own process (its window, the recovery, the COM objects of the stand-in in place of the
runtime's small in-process part) as Wine maps it. Wine's own figures do not help: it answers
GetProcessMemoryInfo's PrivateUsage with 0, so the figure is read from Linux (/proc/PID/smaps_rollup).

  bench/display/windows_process.py [--bin build/windows/bin] [--tools build/windows/test-tools]
                                   [--runs 3] [--settle 3]

Makes a Wine prefix of its own in build/bench-windows (removed at the end). Not a test."""

import argparse
import contextlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def wine_processes(image):
    """Linux processes that run the Windows program `image` (a file name) in this bench's Wine
    prefix. The machine may run the same program in other prefixes (a test suite, another
    bench): those are neither measured nor ended."""
    found = []
    own_prefix = b"WINEPREFIX=" + os.environ["WINEPREFIX"].encode()
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                words = Path(f"/proc/{entry}/cmdline").read_bytes().split(b"\0")
                if not any(w.lower().endswith(image.lower().encode()) for w in words[:1]):
                    continue
                environment = Path(f"/proc/{entry}/environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if own_prefix in environment:
                found.append(int(entry))
    return found


def measure(kit, memory_parts, name, args, env, ready, settle, errors):
    before = set(wine_processes(f"{name}.exe"))
    with open(errors, "wb") as stderr:
        process = kit.start(name, args, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        deadline = time.monotonic() + 60
        while not ready():
            if process.poll() is not None or time.monotonic() > deadline:
                sys.exit(f"bench: {name}.exe never got ready (exit {process.poll()}): "
                         + Path(errors).read_text(errors="replace")[-2000:])
            time.sleep(0.05)
        time.sleep(settle)
        pids = [p for p in wine_processes(f"{name}.exe") if p not in before]
        figures = [memory_parts.rollup(p) for p in pids]
        figures = [f for f in figures if f]
        if len(figures) != 1:
            sys.exit(f"bench: {len(figures)} processes run {name}.exe, not one")
        return figures[0]
    finally:
        process.kill()
        process.wait(timeout=30)
        for pid in wine_processes(f"{name}.exe"):
            if pid not in before:
                with contextlib.suppress(ProcessLookupError):  # it ended meanwhile
                    os.kill(pid, 9)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=str(ROOT / "build" / "windows" / "bin"))
    parser.add_argument("--tools", default=str(ROOT / "build" / "windows" / "test-tools"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=3.0)
    options = parser.parse_args()
    os.environ.update(PELTO_PLATFORM="windows", PELTO_BIN=str(Path(options.bin).resolve()),
                      PELTO_TOOLS=str(Path(options.tools).resolve()), WINEDEBUG="-all",
                      WINEDLLOVERRIDES="winedbg.exe=d")
    sys.path[:0] = [str(ROOT / "tests"), str(Path(__file__).resolve().parent)]
    import memory_parts
    import till_server
    from pelto_testing import Kit, start_x_server, unwind_on_sigterm
    unwind_on_sigterm()

    work = ROOT / "build" / "bench-windows"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix = work / "prefix"
    os.environ["WINEPREFIX"] = str(prefix)
    # Wine's desktop process takes the X display of the session's first program: X from the start.
    xvfb, display = start_x_server()
    os.environ["DISPLAY"] = display
    subprocess.run([str(ROOT / "tests" / "wine" / "setup-prefix"), str(prefix)], check=True,
                   stdout=subprocess.DEVNULL)
    server = till_server.TillServer(till_server.RECEIPT)
    kit = Kit("windows")
    results = {"pelto-display.exe": [], "pelto-testchild.exe sleep": []}
    try:
        for run in range(options.runs):
            folder = work / f"run{run}"
            folder.mkdir()
            config = folder / "display.json"
            config.write_text(json.dumps({"port": server.port}))
            record = folder / "record.jsonl"
            env = {"LOCALAPPDATA": kit.native_path(folder), "PELTO_WEBVIEW2_RECORD": kit.native_path(record)}
            asked = lambda: record.exists() and b'"Navigate"' in record.read_bytes()  # noqa: E731
            results["pelto-display.exe"].append(measure(
                kit, memory_parts, "pelto-display", ["--config", kit.native_path(config)], env, asked,
                options.settle, folder / "display.stderr"))
            results["pelto-testchild.exe sleep"].append(measure(
                kit, memory_parts, "pelto-testchild", ["sleep", "3600"], {}, lambda: True,
                options.settle, folder / "testchild.stderr"))
            print(f"bench: run {run + 1}: " + ", ".join(
                f"{name} Pss {r[-1]['pss'] / 1024:.1f} MiB, Uss {r[-1]['uss'] / 1024:.1f} MiB"
                for name, r in results.items()), flush=True)
    finally:
        server.close()
        xvfb.terminate()
        xvfb.wait(timeout=30)
        subprocess.run([str(ROOT / "tests" / "wine" / "cleanup-prefix"), str(prefix)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"{options.runs} runs, medians, the Linux process that runs each program under Wine:")
    print()
    print("| program | Pss | Uss | Rss |")
    print("| --- | --- | --- | --- |")
    for name, runs in results.items():
        print(f"| `{name}` | " + " | ".join(
            f"{statistics.median(r[key] for r in runs) / 1024:.1f} MiB" for key in ("pss", "uss", "rss")) + " |")
    display, idle = results["pelto-display.exe"], results["pelto-testchild.exe sleep"]
    print()
    print("the display's own beyond an idle Wine program: Uss "
          f"{(statistics.median(r['uss'] for r in display) - statistics.median(r['uss'] for r in idle)) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
