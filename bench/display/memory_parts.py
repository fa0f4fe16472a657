"""Where a browser's memory is: every process of a program named by its part (the display's own
process, its zygotes and renderer; Chromium's browser, GPU, utility, zygote and renderer
processes), each with its proportional set size (Pss) and its private pages (Uss), and the
mappings that hold the most. Also whether the figure can mean anything: Pss splits a shared page
among every process that maps it, so another program that maps the same engine files at the same
time makes the figure smaller by an amount that depends on what it does. `sharers` finds those.

Run by hand it prints the parts of running processes:  memory_parts.py PID..."""

import os
import sys
from collections import defaultdict
from pathlib import Path

# The files of each engine whose pages every process of the engine maps. A process outside the
# measured program that maps one of them shares its pages with the program.
QT_ENGINE_FILES = ("libQt6WebEngineCore.so", "QtWebEngineProcess", "qtwebengine_resources",
                   "icudtl.dat")
CHROMIUM_FILES = ("/usr/lib/chromium/",)


def rollup(pid):
    """Pss, Rss and the private pages (Uss) of one process in KiB, or None once it has gone."""
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return None
    values = {}
    for line in text.splitlines()[1:]:
        name, _, rest = line.partition(":")
        values[name.strip()] = int(rest.split()[0])
    return {"pss": values.get("Pss", 0), "rss": values.get("Rss", 0),
            "uss": values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)}


def mappings(pid):
    """Pss and private KiB of one process summed by what is mapped: a file's path, or the kind of
    anonymous memory ([heap], [stack], anonymous, ...)."""
    found = defaultdict(lambda: [0, 0])
    try:
        text = Path(f"/proc/{pid}/smaps").read_text()
    except OSError:
        return {}
    name = None
    for line in text.splitlines():
        head = line.split(None, 5)
        if len(head) >= 5 and "-" in head[0] and ":" in head[3]:  # a mapping's header line
            name = head[5].strip() if len(head) > 5 else "anonymous"
            if name.startswith("/memfd:") or name.startswith("/dev/shm/"):
                name = "shared memory (" + name.split()[0].split("/")[-1].split(".")[0] + ")"
            elif " (deleted)" in name:
                name = "deleted file"
            continue
        key, _, rest = line.partition(":")
        if key == "Pss":
            found[name][0] += int(rest.split()[0])
        elif key in ("Private_Clean", "Private_Dirty"):
            found[name][1] += int(rest.split()[0])
    return dict(found)


def _command_line(pid):
    """The words of a command line. Chromium writes its processes' titles over their arguments,
    one text with blanks between the words."""
    try:
        text = Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace")
    except OSError:
        return []
    return text.replace("\0", " ").split()


def part_of(pid, leader, display_engine=None):
    """A name for what the process is in its program. `display_engine` is (zygotes, renderers)
    of a display, whose engine processes all carry the zygote's command line."""
    if pid == leader:
        return "main process"
    if display_engine is not None:
        zygotes, renderers = display_engine
        if pid in renderers:
            return "renderer"
        if pid in zygotes:
            return "zygote"
    words = _command_line(pid)
    kind = next((w.split("=", 1)[1] for w in words if w.startswith("--type=")), None)
    if kind is None:
        return Path(words[0]).name if words else "process"
    if kind == "utility":
        sub = next((w.split("=", 1)[1] for w in words if w.startswith("--utility-sub-type=")), "")
        return f"utility ({sub.split('.')[0]})" if sub else "utility"
    if kind == "renderer" and "--extension-process" in words:
        return "extension renderer"
    if kind == "gpu-process":
        return "GPU"
    return kind


def parts(pids, leader, display_engine=None):
    """Per process: its part, Pss, Uss, Rss; processes that have gone are left out."""
    found = []
    for pid in pids:
        figures = rollup(pid)
        if figures is not None:
            found.append(dict(figures, pid=pid, part=part_of(pid, leader, display_engine)))
    return found


def largest_mappings(pids, count=6):
    """The mappings with the most Pss over all the processes: (name, Pss KiB, private KiB)."""
    total = defaultdict(lambda: [0, 0])
    for pid in pids:
        for name, (pss, private) in mappings(pid).items():
            total[name][0] += pss
            total[name][1] += private
    ranked = sorted(total.items(), key=lambda item: -item[1][0])
    return [(name, pss, private) for name, (pss, private) in ranked[:count]]


def maps_any(pid, files):
    """Whether the process maps a file whose path holds any of `files`."""
    try:
        text = Path(f"/proc/{pid}/maps").read_text()
    except OSError:
        return False
    return any(f in text for f in files)


def mapped_files(pids, markers):
    """The paths of the files the processes map whose paths hold any of `markers`."""
    found = set()
    for pid in pids:
        try:
            text = Path(f"/proc/{pid}/maps").read_text()
        except OSError:
            continue
        for line in text.splitlines():
            path = line.split(None, 5)[5].strip() if len(line.split(None, 5)) > 5 else ""
            if any(m in path for m in markers):
                found.add(path)
    return found


def sharers(markers, own):
    """Processes outside `own` that map one of the files that the processes of `own` map whose
    paths hold any of `markers` (the engine's files), with their names."""
    files = mapped_files(own, markers)
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in own and files and maps_any(int(entry), files):
            words = _command_line(int(entry))
            found.append((int(entry), Path(words[0]).name if words else "?"))
    return found


def describe(found):
    """One line per part, largest first, and a total line."""
    lines = []
    for p in sorted(found, key=lambda p: -p["pss"]):
        lines.append(f"  {p['part']:<22} pid {p['pid']:>7}: Pss {p['pss'] / 1024:7.1f} MiB, "
                     f"Uss {p['uss'] / 1024:7.1f} MiB, Rss {p['rss'] / 1024:7.1f} MiB")
    return lines


if __name__ == "__main__":
    pids = [int(a) for a in sys.argv[1:]]
    for line in describe(parts(pids, pids[0])):
        print(line)
    for name, pss, private in largest_mappings(pids, 15):
        print(f"  {pss / 1024:7.1f} MiB Pss, {private / 1024:7.1f} MiB private: {name}")
