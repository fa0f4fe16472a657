"""The processes of the display's web engine as the system has them. Qt WebEngine 6.4 runs its
browser side, GPU and network service as threads of the display's own process; beside it are its
zygote, its child (the display turns the engine's second, unsandboxed one off), and the renderers, which a zygote forks and which keep the zygote's command
line (so a command line tells nothing). A renderer is therefore told by its place in the tree:

- as root (sandbox off): display -> zygote -> renderer;
- without root (sandbox on): display -> zygote, the first process of a PID namespace of its own
  -> the zygote proper, which forks -> renderer. The zygote in between is the sandbox's extra one
  and no renderer, whether a renderer exists or not.
"""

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


def _children(pid, table):
    return [p for p, (parent, state) in table.items() if parent == pid and state != "Z"]


def _begins_a_pid_namespace(pid):
    """Whether pid is the first process (pid 1) of a PID namespace below ours."""
    try:
        status = Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return False
    ids = next((line.split()[1:] for line in status.splitlines() if line.startswith("NSpid:")), [])
    return len(ids) > 1 and ids[-1] == "1"


def descendants(pid, table=None):
    """The live processes below pid (zombies left out)."""
    table = table or _table()
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        children = _children(current, table)
        found.extend(children)
        todo.extend(children)
    return found


def engine(pid):
    """(zygotes, renderers) of the display `pid`, live ones only."""
    table = _table()
    zygotes, forking = [], []
    for child in _children(pid, table):
        zygotes.append(child)
        if _begins_a_pid_namespace(child):
            inner = _children(child, table)
            zygotes.extend(inner)
            forking.extend(inner)
        else:
            forking.append(child)
    return zygotes, [r for zygote in forking for r in _children(zygote, table)]


def zygotes(pid):
    """Every zygote of the display, the sandbox's extra one included."""
    return engine(pid)[0]


def renderers(pid):
    return engine(pid)[1]


def zombies(pid):
    """The children of pid that have ended and that nobody has reaped."""
    return [p for p, (parent, state) in _table().items() if parent == pid and state == "Z"]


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
