#!/usr/bin/python3
"""Time from the start of pelto-display to its window being mapped, on a private X server
without a window manager (a kiosk session), fullscreen and windowed.

pelto-xprobe subscribes to the X server's map events, then starts the display and reports the
milliseconds from just before the fork to the MapNotify of the window titled "pelto"."""

import argparse
import json
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests"))
from pelto_testing import unwind_on_sigterm, x_server  # noqa: E402


def main():
    unwind_on_sigterm()
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build" / "linux"))
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    build = Path(args.build)
    display = build / "bin" / "pelto-display"
    probe = next(p for p in (build / "test-tools" / "pelto-xprobe", build / "bin" / "pelto-xprobe") if p.exists())
    with tempfile.TemporaryDirectory() as folder, x_server() as name:
        env = {"DISPLAY": name, "LOCALAPPDATA": folder, "PATH": "/usr/bin:/bin"}
        rows = []
        for mode, config in [("fullscreen", {}), ("windowed 800x600", {"fullscreen": False, "width": 800, "height": 600})]:
            path = Path(folder) / "display.json"
            path.write_text(json.dumps(config))
            times = []
            for _ in range(args.runs):
                out = subprocess.run([str(probe), "map-time", "pelto", str(display), "--config", str(path)],
                                     env=env, capture_output=True, text=True, check=True, timeout=60)
                times.append(float(out.stdout))
            rows.append((mode, statistics.median(times), min(times), max(times)))
        print(f"pelto-display, start to window mapped, {args.runs} runs each (ms)")
        print(f"{'mode':<18} {'median':>8} {'best':>8} {'worst':>8}")
        for mode, median, best, worst in rows:
            print(f"{mode:<18} {median:8.1f} {best:8.1f} {worst:8.1f}")


if __name__ == "__main__":
    main()
