"""What the demo's tests share."""

import os
from pathlib import Path


def left_running(work):
    """Processes other than this one whose command line or environment names the work folder."""
    mark = str(work).encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == os.getpid():
            continue
        try:
            if mark in (entry / "cmdline").read_bytes() or mark in (entry / "environ").read_bytes():
                found.append((entry.name, (entry / "cmdline").read_bytes()))
        except OSError:
            pass
    return found
