#!/usr/bin/python3
"""The display's soak (Linux): pelto-display with retrySeconds 1 against a till web server that is
down for a long time (30 minutes: some 1,800 reloads of the error page), then up. The proportional
set size (Pss) of all the display's processes (the program and the engine's helper processes) is
sampled every minute; at the end the server comes up with the customer page, and the display must
show it and stop reloading. Prints one JSON line per sample and a summary, and draws the memory
over time as a PNG (Debian's python3-matplotlib).

  bench/display/soak.py --bin build/linux/bin [--minutes 30] [--png bench/display/soak.png]

With --till-page, the till is up the whole time instead: the display shows the example till
server's customer page (examples/example-till-server: a receipt that gains a line every three
seconds, fetched every two, a new customer after eight lines), full screen, beside
`chromium --kiosk` on the same page on an X server of its own, both started together; the Pss and
the private pages (Uss) of all of each program's processes are sampled every --sample-seconds
and drawn side by side. Each program runs on private copies of its engine's files (see
private_engine.py) unless --system-files, so that other programs that use the same engine at the
time share none of its pages.

  bench/display/soak.py --till-page [--minutes 30] [--sample-seconds 30] [--png bench/display/soak-page.png]

Needs Xvfb; writes its scratch files to build/bench-display (removed at the end).
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import memory_parts  # noqa: E402
import private_engine  # noqa: E402
import till_server  # noqa: E402
from display import engine_processes  # noqa: E402
from example_server import ExampleServer  # noqa: E402
from measure import kill_session, processes_of  # noqa: E402
from pelto_testing import start_x_server, unwind_on_sigterm  # noqa: E402


def descendants(pid):
    """pid and every live process below it."""
    return [pid] + engine_processes.descendants(pid)


def memory_kib(pid):
    """Pss, and the private part (clean and dirty pages no other process maps), of one process.
    Pss shares each library page among every process that maps it, so it falls when other programs
    that use the same engine start; the private part is the process's own."""
    found = {"Pss": 0, "Private_Clean": 0, "Private_Dirty": 0}
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            key = line.split(":", 1)[0]
            if key in found:
                found[key] = int(line.split()[1])
    except OSError:
        pass
    return found["Pss"], found["Private_Clean"] + found["Private_Dirty"]


def sample(pid, began):
    processes = descendants(pid)
    per_process = {p: memory_kib(p) for p in processes}
    return {"minute": round((time.monotonic() - began) / 60, 2), "processes": len(processes),
            "pss_kib": sum(m[0] for m in per_process.values()),
            "private_kib": sum(m[1] for m in per_process.values()),
            "display_pss_kib": per_process.get(pid, (0, 0))[0],
            "display_private_kib": per_process.get(pid, (0, 0))[1]}


def draw(samples, recovered_at, path, minutes):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    figure, axes = plt.subplots(figsize=(8, 4.5), dpi=100)
    x = [s["minute"] for s in samples]
    axes.plot(x, [s["pss_kib"] / 1024 for s in samples], marker="o", label="all processes, proportional set size")
    axes.plot(x, [s["private_kib"] / 1024 for s in samples], marker="s",
              label="all processes, private pages only")
    axes.plot(x, [s["display_private_kib"] / 1024 for s in samples], marker=".",
              label="pelto-display alone, private pages")
    if recovered_at is not None:
        axes.axvline(recovered_at, color="grey", linestyle="--", label="server up")
    axes.set_xlabel("minutes since the start")
    axes.set_ylabel("memory (MiB)")
    axes.set_ylim(bottom=0)
    axes.set_title(f"pelto-display, till server down for {minutes:g} min, retrySeconds 1")
    axes.grid(True, alpha=0.3)
    axes.legend(loc="lower right")
    figure.tight_layout()
    figure.savefig(path)


def session_memory(leader, began):
    """Pss and Uss of all the processes of a program's session, and of its main process."""
    parts = memory_parts.parts(processes_of(leader), leader)
    main = next((p for p in parts if p["pid"] == leader), {"pss": 0, "uss": 0})
    return {"minute": round((time.monotonic() - began) / 60, 2), "processes": len(parts),
            "pss_kib": sum(p["pss"] for p in parts), "uss_kib": sum(p["uss"] for p in parts),
            "main_uss_kib": main["uss"]}


def draw_side_by_side(samples, path, minutes, changes):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    figure, axes = plt.subplots(figsize=(8, 4.5), dpi=100)
    styles = {"pelto-display": ("tab:blue", "o"), "chromium --kiosk": ("tab:red", "s")}
    for name, series in samples.items():
        colour, marker = styles[name]
        x = [s["minute"] for s in series]
        axes.plot(x, [s["pss_kib"] / 1024 for s in series], color=colour, marker=marker, markersize=3,
                  label=f"{name}, all processes, proportional set size")
        axes.plot(x, [s["uss_kib"] / 1024 for s in series], color=colour, linestyle="--",
                  label=f"{name}, all processes, private pages only")
    axes.set_xlabel("minutes since the start")
    axes.set_ylabel("memory (MiB)")
    axes.set_ylim(bottom=0)
    axes.set_title(f"The example till's page for {minutes:g} min (receipt changed {changes} times)")
    axes.grid(True, alpha=0.3)
    axes.legend(loc="lower right", fontsize="small")
    figure.tight_layout()
    figure.savefig(path)


def till_page_soak(args, work):
    """Both programs on the example till server's changing page for the whole time."""
    example = ExampleServer(work)
    display_env, chromium_env, wrapper = {}, {}, "chromium"
    if not args.system_files:
        display_env = private_engine.qt_engine(Path(args.bin) / "pelto-display", work / "qt-engine")
        chromium_env, wrapper = private_engine.chromium(work / "chromium-engine")
    config = work / "soak.json"
    config.write_text(json.dumps({"port": example.port}))
    servers = [start_x_server(), start_x_server()]
    commands = {
        "pelto-display": ([str(Path(args.bin) / "pelto-display"), "--config", str(config)],
                          dict(display_env, LOCALAPPDATA=str(work / "local"))),
        "chromium --kiosk": ([wrapper, "--kiosk", f"--user-data-dir={work / 'chromium-data'}",
                              "--no-first-run", "--password-store=basic", example.address]
                             + (["--no-sandbox"] if os.geteuid() == 0 else []), chromium_env),
    }
    programs = {}
    samples = {name: [] for name in commands}
    fetches_at_start = example.receipt_fetches()
    try:
        for (name, (command, extra)), (_, display) in zip(commands.items(), servers):
            env = dict(os.environ, DISPLAY=display, **extra)
            env.pop("WAYLAND_DISPLAY", None)
            programs[name] = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                              start_new_session=True)
        began = time.monotonic()
        next_sample = began + args.sample_seconds
        while time.monotonic() - began < args.minutes * 60 + 1:
            for name, program in programs.items():
                if program.poll() is not None:
                    sys.exit(f"display_soak: {name} ended with {program.returncode} after "
                             f"{(time.monotonic() - began) / 60:.1f} min")
            if time.monotonic() >= next_sample:
                for name, program in programs.items():
                    samples[name].append(session_memory(program.pid, began))
                print(json.dumps({name: series[-1] for name, series in samples.items()}), flush=True)
                next_sample += args.sample_seconds
            time.sleep(0.5)
        fetches = example.receipt_fetches() - fetches_at_start
    finally:
        for program in programs.values():
            kill_session(program)
        for server, _ in servers:
            server.terminate()
            server.wait(timeout=30)
        example.close()

    changes = int(args.minutes * 60 / 3)  # the receipt gains a line every three seconds
    summary = {"minutes": args.minutes, "receipt_fetches": fetches, "receipt_changes": changes}
    for name, series in samples.items():
        settled = series[min(2, len(series) - 1)]
        summary[name] = {
            "processes_first": series[0]["processes"], "processes_last": series[-1]["processes"],
            "pss_settled_kib": settled["pss_kib"], "pss_last_kib": series[-1]["pss_kib"],
            "pss_peak_kib": max(s["pss_kib"] for s in series),
            "uss_settled_kib": settled["uss_kib"], "uss_last_kib": series[-1]["uss_kib"],
            "uss_peak_kib": max(s["uss_kib"] for s in series),
            "main_uss_settled_kib": settled["main_uss_kib"], "main_uss_last_kib": series[-1]["main_uss_kib"],
            "settled_at_minute": settled["minute"]}
    print(json.dumps(summary), flush=True)
    draw_side_by_side(samples, args.png, args.minutes, changes)
    print(f"display_soak: memory over time drawn in {args.png}")


def main():
    unwind_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=str(ROOT / "build" / "linux" / "bin"))
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--sample-seconds", type=float, default=60)
    parser.add_argument("--png", default=str(ROOT / "bench" / "display" / "soak.png"))
    parser.add_argument("--witness", action="store_true",
                        help="count the reloads: the outage answers each request with a closed connection")
    parser.add_argument("--work", default=str(ROOT / "build" / "bench-display"))
    parser.add_argument("--till-page", action="store_true",
                        help="the example till's changing page the whole time, beside chromium --kiosk")
    parser.add_argument("--system-files", action="store_true",
                        help="with --till-page: the installed engine files instead of private copies")
    args = parser.parse_args()

    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    if args.till_page:
        if args.png == parser.get_default("png"):
            args.png = str(ROOT / "bench" / "display" / "soak-page.png")
        till_page_soak(args, work)
        shutil.rmtree(work, ignore_errors=True)
        return
    # With --witness, the outage is a server that takes each request and closes the connection
    # without an answer (the engine shows its error page for an empty response), so that the
    # reloads can be counted; without it, nothing listens at all.
    server = till_server.TillServer(till_server.NO_ANSWER if args.witness else till_server.DOWN)
    config = work / "soak.json"
    config.write_text(json.dumps({"port": server.port, "retrySeconds": 1, "fullscreen": False,
                                  "width": 800, "height": 600}))
    xvfb, display = start_x_server()
    env = dict(os.environ, DISPLAY=display, LOCALAPPDATA=str(work / "local"))
    program = subprocess.Popen([str(Path(args.bin) / "pelto-display"), "--config", str(config)],
                               env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=open(work / "stderr.txt", "wb"), start_new_session=True)
    began = time.monotonic()
    samples = []
    recovered_at = None
    try:
        next_sample = began
        while time.monotonic() - began < args.minutes * 60:
            if program.poll() is not None:
                sys.exit(f"display_soak: pelto-display ended with {program.returncode} after "
                         f"{(time.monotonic() - began) / 60:.1f} min")
            if time.monotonic() >= next_sample:
                samples.append(sample(program.pid, began))
                print(json.dumps(samples[-1]), flush=True)
                next_sample += args.sample_seconds
            time.sleep(1)

        reloads = len(server.requests()) if args.witness else None
        up = time.monotonic()
        server.up(till_server.RECEIPT)

        def asked_once_up():
            return [r for r in server.requests() if r.at >= up]

        deadline = up + 120
        while not asked_once_up() and time.monotonic() < deadline:
            time.sleep(0.1)
        if not asked_once_up():
            sys.exit("display_soak: the display never asked again once the server was up")
        first = asked_once_up()[0].at
        time.sleep(15)  # the watchdog has found the marker: no reload may follow
        recovered_at = (first - began) / 60
        samples.append(sample(program.pid, began))
        print(json.dumps(samples[-1]), flush=True)
        still_running = program.poll() is None
    finally:
        server.close()
        if program.poll() is None:
            os.killpg(program.pid, signal.SIGKILL)
            program.wait()
        xvfb.terminate()
        xvfb.wait()

    settled = samples[min(2, len(samples) - 1)]  # the engine's start-up is over after a minute or two
    outage = [s for s in samples if s["minute"] <= args.minutes]
    summary = {
        "minutes_down": args.minutes, "samples": len(samples),
        "expected_reloads": int(args.minutes * 60),
        "reloads_counted": reloads,
        "pss_first_kib": samples[0]["pss_kib"], "pss_settled_kib": settled["pss_kib"],
        "pss_end_of_outage_kib": outage[-1]["pss_kib"],
        "pss_peak_kib": max(s["pss_kib"] for s in samples),
        "growth_after_settling_kib": outage[-1]["pss_kib"] - settled["pss_kib"],
        "private_settled_kib": settled["private_kib"],
        "private_end_of_outage_kib": outage[-1]["private_kib"],
        "private_growth_after_settling_kib": outage[-1]["private_kib"] - settled["private_kib"],
        "display_private_growth_after_settling_kib":
            outage[-1]["display_private_kib"] - settled["display_private_kib"],
        "processes_settled": settled["processes"], "processes_end": samples[-1]["processes"],
        "seconds_to_first_request_once_up": round(first - up, 1),
        "requests_in_15_s_after_the_page": [r.path for r in asked_once_up()],
        "display_still_running": still_running,
    }
    print(json.dumps(summary), flush=True)
    draw(samples, recovered_at, args.png, args.minutes)
    print(f"display_soak: memory over time drawn in {args.png}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
