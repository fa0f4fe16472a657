"""The display run as a user without root, the till's real case: only then is Chromium's sandbox
on (as root the display turns it off), and only then do the engine's processes take the layout a
till has (the renderers in a namespace of their own, under an extra zygote).

When the tests run as root, each such run is started through `setpriv` as an ordinary user
(`nobody` unless PELTO_TEST_USER names another): `setpriv` is part of util-linux, and `nobody`
is on every Debian machine, so a fresh CI machine needs nothing set up. The run gets a folder of
its own that the user owns (user data folder, HOME, XDG_RUNTIME_DIR, the program's own copy:
the build tree may lie where that user cannot go), the test's private X server (Xvfb takes any
local client), and the parent-death signal, so that a run outlives no test. When the tests run
without root, the runs need nothing of this and are started as they are.

Use `display_as(who, kit, tmp_path)` (who: "as root" or "without root") where a test needs a
`Display`, or `parametrize_who` with the `display` fixture (conftest.py) to run a test both ways."""

import contextlib
import os
import pwd
import shutil
import tempfile
from pathlib import Path

import pytest

from display_testing import Display

USER = os.environ.get("PELTO_TEST_USER", "nobody")
AS_ROOT = "as root"
WITHOUT_ROOT = "without root"
WHO = [AS_ROOT, WITHOUT_ROOT]


def running_as_root():
    return os.geteuid() == 0


class WithoutRoot:
    """Starts programs as the test user, in a folder that user owns."""

    def __init__(self, root: Path, name=USER):
        entry = pwd.getpwnam(name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        self.root = root
        self.home = root / "home"
        self.runtime = root / "runtime"
        for folder in (self.home, self.runtime):
            folder.mkdir(mode=0o700)
        self.hand_over()

    def hand_over(self):
        """Gives the user everything the test has written into its folder so far (the test
        writes configuration files as root, which a umask of its own may have kept private)."""
        for path in [self.root, *self.root.rglob("*")]:
            os.chown(path, self.uid, self.gid, follow_symlinks=False)

    def prefix(self):
        """What runs a program as the user, in its place (the process the test starts is the
        program's own). Its parent's end kills it, also when a restart in place has run."""
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups",
                "--pdeathsig=KILL", "--"]

    def environment(self):
        return {"HOME": str(self.home), "XDG_RUNTIME_DIR": str(self.runtime), "USER": USER,
                "LOGNAME": USER}


class DisplayWithoutRoot(Display):
    """A Display whose every start runs as the test user (see WithoutRoot)."""

    def __init__(self, kit, root: Path):
        super().__init__(kit, root)
        self.user = WithoutRoot(root)
        # The build tree may lie where the user cannot go (a clone under /root).
        self.own_copy()

    def start(self, *args, env=None, prefix=(), **kwargs):
        self.user.hand_over()
        environment = {**self.user.environment(), **(env or {})}
        return super().start(*args, env=environment, prefix=[*prefix, *self.user.prefix()],
                             **kwargs)


@contextlib.contextmanager
def display_as(who, kit, tmp_path):
    """A Display for `who`; skips a run as root where the tests themselves run without it."""
    if who == AS_ROOT:
        if not running_as_root():
            pytest.skip("the tests run without root")
        yield Display(kit, tmp_path)
        return
    if not running_as_root():
        # Already the till's case: nothing to change.
        yield Display(kit, tmp_path)
        return
    # Outside the test's own temporary folder, which is root's alone.
    root = Path(tempfile.mkdtemp(prefix="pelto-without-root-"))
    try:
        yield DisplayWithoutRoot(kit, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


parametrize_who = pytest.mark.parametrize("who", WHO)
