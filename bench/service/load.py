#!/usr/bin/python3
"""Load on pelto-service for longer than the tests hold it: a child that floods standard output
and standard error from several threads for a minute, and a soak of many real start-and-exit
cycles with the supervision's waits shortened (tests/tools/supervision_soak.cc). Prints what it
finds; the figures go into bench/README.md by hand.

  bench/service/load.py --platform linux   --bin build/linux/bin   [--flood-seconds 60] [--cycles 20000]
  bench/service/load.py --platform windows --bin build/windows/bin [--flood-threads 1] [--cycles 3000]

Windows runs under Wine with the prefix in WINEPREFIX (ctest --preset windows makes one; the
script boots a fresh one in build/bench-wine when WINEPREFIX is unset).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests" / "service"), str(ROOT / "tests")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--platform", choices=["linux", "windows"], default="linux")
    parser.add_argument("--bin", required=True)
    parser.add_argument("--tools", help="folder of the test tools (default: --bin)")
    parser.add_argument("--flood-seconds", type=float, default=60)
    parser.add_argument("--flood-threads", type=int, default=4)
    parser.add_argument("--cycles", type=int, default=20000)
    parser.add_argument("--work", default=str(ROOT / "build" / "bench-load"))
    args = parser.parse_args()

    os.environ["PELTO_PLATFORM"] = args.platform
    os.environ["PELTO_BIN"] = str(Path(args.bin).resolve())
    if args.tools:
        os.environ["PELTO_TOOLS"] = str(Path(args.tools).resolve())
    if args.platform == "windows":
        os.environ.setdefault("WINEDEBUG", "-all")
        os.environ.setdefault("WINEDLLOVERRIDES", "winedbg.exe=d")
        if "WINEPREFIX" not in os.environ:
            prefix = ROOT / "build" / "bench-wine"
            os.environ["WINEPREFIX"] = str(prefix)
            subprocess.run([str(ROOT / "tests" / "wine" / "setup-prefix"), str(prefix)], check=True)
    # Imported only now: they read the platform and the folders from the environment.
    from service_testing import ConsoleHost
    from flood_log import check_flood_log
    from pelto_testing import Kit, unwind_on_sigterm
    unwind_on_sigterm()

    kit = Kit(args.platform)
    # Absolute, as the host takes its children's paths: a relative one would name another file
    # from the child's working folder.
    work = Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=work) as scratch:
        flood(kit, ConsoleHost(kit, Path(scratch) / "flood"), check_flood_log, args)
        soak(kit, ConsoleHost(kit, Path(scratch) / "soak"), args)


def flood(kit, host, check_flood_log, args):
    counter = host.root / "starts"
    exe = kit.native_path(kit.program("pelto-testchild"))
    host.write_table({"kassa": {"exe": exe, "args": [
        "phase", kit.native_path(counter), "flood", str(args.flood_threads), str(args.flood_seconds),
        "|", "sleep", "600"]}})
    began = time.monotonic()
    host.start("kassa", "--console")
    try:
        host.wait_for_count("startar " + exe, 2, timeout=args.flood_seconds + 120)
    finally:
        host.cleanup()
    took = time.monotonic() - began
    size = host.log_path().stat().st_size
    result = check_flood_log(host.log_path())
    summary = result.summaries[0] if result.summaries else (0, 0, 0)
    whole = (result.faults == [] and summary[1:] == (result.records, result.record_bytes))
    print(json.dumps({
        "measure": "flood", "platform": args.platform, "threads": args.flood_threads,
        "seconds": args.flood_seconds, "records_written": summary[1], "bytes_written": summary[2],
        "records_in_log": result.records, "bytes_in_log": result.record_bytes,
        "log_bytes": size, "host_lines": result.host_lines, "faults": result.faults[:3],
        "every_byte_in_the_log": whole, "wall_seconds": round(took, 1),
        "mib_per_second": round(summary[2] / args.flood_seconds / 2**20, 1),
    }), flush=True)
    host.log_path().unlink()


def linux_side(pid):
    """What Linux sees of a process: resident memory, threads and open descriptors. Under Wine
    the Windows figures are not answered (GetProcessHandleCount and PrivateUsage give 0), but the
    Wine process is a Linux process like any other."""
    status = Path(f"/proc/{pid}/status").read_text()
    rss = next(int(line.split()[1]) for line in status.splitlines() if line.startswith("VmRSS:"))
    return {"rss_kib": rss, "threads": len(os.listdir(f"/proc/{pid}/task")),
            "descriptors": len(os.listdir(f"/proc/{pid}/fd"))}


def find_process(program_path):
    """The Linux process running `program_path` (its first argument: under Wine, the Windows path
    of the .exe), once it exists; a launcher naming it among its arguments is not it, and neither
    is the same tool of another build tree."""
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) != os.getpid():
            try:
                program = (entry / "cmdline").read_bytes().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            if program == program_path:
                return int(entry.name)
    return None


def soak(kit, host, args):
    host.write_table({"soak": host.child("exit", "0")})
    every = max(args.cycles // 20, 1)
    began = time.monotonic()
    process = kit.start("pelto-supervision-soak", ["soak", str(args.cycles), str(every)],
                        env=host.environment, stderr=None)
    outside = []  # (seconds since the start, linux_side) of the soak tool, every 2 s
    chunks = []
    reader = threading.Thread(target=lambda: chunks.append(process.stdout.read()), daemon=True)
    reader.start()
    pid = None
    # Until the tool's output ends: under Wine the launcher may go before the tool does.
    while reader.is_alive() and time.monotonic() - began < args.cycles * 2 + 60:
        pid = pid or find_process(kit.native_path(kit.program("pelto-supervision-soak")))
        if pid:
            try:
                outside.append((round(time.monotonic() - began, 1), linux_side(pid)))
            except (OSError, StopIteration):
                pass
        time.sleep(2)
    process.kill()
    process.wait()
    reader.join()
    took = time.monotonic() - began
    lines = b"".join(chunks).decode().splitlines()
    samples = [json.loads(line) for line in lines if line.startswith("{")]
    settled = next(s for s in samples if s["cycle"] >= min(200, args.cycles))
    last = samples[-1]
    print(json.dumps({
        "measure": "soak", "platform": args.platform, "cycles": last["cycle"],
        "cycles_per_second": round(last["cycle"] / took, 1),
        "after": settled["cycle"], "first": samples[0], "settled": settled, "last": last,
        "peak_after_settling": {k: max(s[k] for s in samples if s["cycle"] >= settled["cycle"])
                                for k in ("handles", "threads", "memory_kib", "heap_bytes")},
        # Seen from Linux: the first sample after ten seconds (start-up over) and the last.
        "linux_side": {"samples": len(outside),
                       "settled": next((o for o in outside if o[0] >= 10), None),
                       "last": outside[-1] if outside else None,
                       "peak_rss_kib": max((o[1]["rss_kib"] for o in outside), default=None),
                       "descriptors_seen": sorted({o[1]["descriptors"] for o in outside})},
        "tail": [line for line in lines if not line.startswith("{")],
        "failed_starts": [line for line in host.log_path("soak").read_text(errors="replace").splitlines()
                          if "kunde inte starta" in line][:3],
    }), flush=True)

if __name__ == "__main__":
    main()
