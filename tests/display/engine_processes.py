"""The processes of the display's web engine as the system has them. Qt WebEngine 6.4 runs its
browser side, GPU and network service as threads of the display's own process; beside it are two
zygotes, its children, and the renderers, which a zygote forks and which keep the zygote's command
line. A renderer is therefore told by its parent: a zygote, not the display."""

import os
from pathlib import Path


def _table():
    """pid -> (parent pid, state) of every process."""
    table = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            table[int(entry.name)] = (int(fields[1]), fields[0])
    return table


def descendants(pid, table=None):
    """The live processes below pid (zombies left out)."""
    table = table or _table()
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        children = [p for p, (parent, state) in table.items() if parent == current and state != "Z"]
        found.extend(children)
        todo.extend(children)
    return found


def zygotes(pid):
    table = _table()
    return [p for p in descendants(pid, table) if table[p][0] == pid]


def renderers(pid):
    table = _table()
    return [p for p in descendants(pid, table) if table[p][0] != pid]


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def cpu_seconds(pids):
    """User and system time of the processes so far, from /proc/PID/stat (clock ticks)."""
    ticks = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in pids:
        try:
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total / ticks
