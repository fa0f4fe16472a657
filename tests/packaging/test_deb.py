"""The .deb that `cpack` makes under the linux preset: its files, its dependencies, its units, and
its programs run from a scratch root that it was unpacked into."""

import json
import os
import pwd
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

import pytest

from pelto_testing import PACKAGES, PATIENCE, PLATFORM, wait_for

pytestmark = pytest.mark.skipif(PLATFORM != "linux", reason="the Debian package")

PROGRAMS = ["usr/lib/pelto/bin/pelto-service", "usr/lib/pelto/bin/pelto-display",
            "usr/lib/pelto/bin/pelto-status"]
SERVICE_UNIT = "usr/lib/systemd/system/pelto-service@.service"
KIOSK_UNIT = "usr/lib/systemd/system/pelto-display-kiosk@.service"
AUTOSTART = "usr/share/pelto/autostart/pelto-display.desktop"
EXPECTED_FILES = {
    *PROGRAMS,
    SERVICE_UNIT,
    KIOSK_UNIT,
    AUTOSTART,
    "usr/share/doc/pelto/README.md",
    "usr/share/doc/pelto/examples/services.json",
    "usr/share/doc/pelto/examples/display.json",
}


@pytest.fixture(scope="module")
def deb():
    packages = sorted(PACKAGES.glob("pelto_*.deb"))
    assert len(packages) == 1, packages
    return packages[0]


@pytest.fixture(scope="module")
def root(deb):
    """The package unpacked into a folder that every user may read (the kiosk test runs the
    display as a user other than root)."""
    folder = Path(tempfile.mkdtemp(prefix="pelto-deb-"))
    folder.chmod(0o755)
    subprocess.run(["dpkg", "-x", str(deb), str(folder)], check=True)
    yield folder
    shutil.rmtree(folder)


def field(deb, name):
    return subprocess.run(["dpkg-deb", "--field", str(deb), name], capture_output=True, text=True,
                          check=True).stdout.strip()


def unit_value(text, key):
    values = [line.split("=", 1)[1] for line in text.splitlines() if line.startswith(key + "=")]
    assert len(values) == 1, (key, values)
    return values[0]


def test_contents_are_the_kit_and_nothing_else(deb):
    listing = subprocess.run(["dpkg", "--contents", str(deb)], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    entries = {}
    for line in listing:
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        entries[path.removeprefix("./").rstrip("/")] = (mode, owner)
    files = {path for path, (mode, _) in entries.items() if not mode.startswith("d")}
    assert files == EXPECTED_FILES
    assert all(owner == "root/root" for _, owner in entries.values())
    for path in PROGRAMS:
        assert entries[path][0] == "-rwxr-xr-x"
    # The data folder comes with the package, writable by root alone.
    assert entries["var/lib/PELTO"][0] == "drwxr-xr-x"


def packages_of_needed_libraries(program):
    """The Debian packages that hold the shared libraries a program is linked with."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                        subprocess.run(["readelf", "-d", str(program)], capture_output=True,
                                       text=True, check=True).stdout)
    resolved = {}
    for line in subprocess.run(["ldd", str(program)], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        # "libx.so.1 => /path/libx.so.1 (0x...)", or the loader itself: "/path/ld.so.2 (0x...)"
        words = line.split()
        path = words[2] if len(words) > 2 and words[1] == "=>" else words[0]
        resolved[os.path.basename(words[0])] = path
    return {owning_package(resolved[library]) for library in needed}


def owning_package(path):
    # With the merged /usr a library may be registered under /lib or under /usr/lib.
    real = os.path.realpath(path)
    for candidate in dict.fromkeys([path, real, real.removeprefix("/usr"), "/usr" + real]):
        result = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    raise AssertionError(f"no package holds {path}")


def test_dependencies_are_the_packages_of_the_linked_libraries(deb, root):
    depends = {re.sub(r"\s*\(.*\)", "", item).strip() for item in field(deb, "Depends").split(",")}
    expected = set()
    for program in PROGRAMS:
        expected |= packages_of_needed_libraries(root / program)
    # Debian's symbols file of Qt WebEngine's library names, beside the library's own package,
    # the one of its helper program QtWebEngineProcess, which the display needs at run time.
    assert depends == expected | {"libqt6webenginecore6-bin"}


def test_service_host_runs_from_the_scratch_root(root, kit, tmp_path):
    program_data = tmp_path / "pd"
    data = program_data / "PELTO"
    data.mkdir(parents=True)
    pidfile = tmp_path / "child.pid"
    child = kit.program("pelto-testchild")
    (data / "services.json").write_text(json.dumps({"kassa": {
        # The pidfile before the line, so that the clean-up after the line finds the child.
        "exe": child, "args": ["pidfile", str(pidfile), "print", "från paketet", "sleep", "600"]}}))
    host = subprocess.Popen([str(root / PROGRAMS[0]), "kassa", "--console"],
                            env={**os.environ, "ProgramData": str(program_data)},
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    log = data / "logs" / "kassa.log"
    try:
        text = wait_for(lambda: log.exists() and "från paketet" in log.read_text() and log.read_text(),
                        what="the child's line in the host log")
        assert f"] startar {child} pidfile" in text
    finally:
        host.kill()
        host.wait(timeout=PATIENCE)
        if pidfile.exists():
            kit.end_written(pidfile)


def read_address(process):
    """The display's first line, which names the page it shows."""
    line = process.stdout.readline().decode()
    assert line.startswith("pelto display -> "), line + process.stderr.read().decode()
    return line.removeprefix("pelto display -> ").strip()


def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    process.stdout.close()
    process.stderr.close()


def test_display_runs_from_the_scratch_root(root, tmp_path):
    config = tmp_path / "kassa2.json"
    config.write_text(json.dumps({"port": 8123, "fullscreen": False}))
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    process = subprocess.Popen(
        [str(root / PROGRAMS[1]), "--config", str(config)],
        env={**environment, "QT_QPA_PLATFORM": "offscreen", "LOCALAPPDATA": str(tmp_path)},
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        assert read_address(process) == "http://127.0.0.1:8123/customer"
    finally:
        end(process)


def test_units_and_autostart_entry_start_the_installed_programs(root):
    service = (root / SERVICE_UNIT).read_text()
    assert unit_value(service, "ExecStart") == "/usr/lib/pelto/bin/pelto-service %i"
    kiosk = (root / KIOSK_UNIT).read_text()
    assert unit_value(kiosk, "ExecStart") == \
        "/usr/bin/cage -- /usr/lib/pelto/bin/pelto-display --config /etc/pelto/display.json"
    autostart = (root / AUTOSTART).read_text()
    assert autostart.startswith("[Desktop Entry]\n")
    assert unit_value(autostart, "Type") == "Application"
    assert unit_value(autostart, "Exec") == \
        "/usr/lib/pelto/bin/pelto-display --config /etc/pelto/display.json"


@pytest.mark.parametrize("unit", [SERVICE_UNIT, KIOSK_UNIT])
def test_units_pass_systemds_own_check(root, tmp_path, unit):
    """systemd-analyze reads the unit as systemd would: an unknown key, a bad value or a program
    that is not there is reported. The programs are looked for in the scratch root."""
    text = (root / unit).read_text().replace("/usr/lib/pelto/", f"{root}/usr/lib/pelto/")
    instance = tmp_path / Path(unit).name.replace("@.", "@kassa.")
    instance.write_text(text)
    result = subprocess.run(["systemd-analyze", "verify", str(instance)], capture_output=True,
                            text=True, timeout=PATIENCE)
    messages = [line for line in result.stderr.splitlines() if str(instance) in line or
                instance.name in line]
    assert result.returncode == 0 and not messages, result.stderr


def test_kiosk_units_command_shows_the_display_under_cage(root):
    """The kiosk unit's command line, run as its user would run it, on a headless compositor:
    cage starts the installed display, which reads the configuration the unit names (here below
    the scratch root, never the machine's own)."""
    kiosk = (root / KIOSK_UNIT).read_text()
    config = root / "etc/pelto/display.json"
    config.parent.mkdir(parents=True, exist_ok=True)
    config.write_text(json.dumps({"port": 8191, "panel": "kiosk"}))
    config.chmod(0o644)
    command = shlex.split(unit_value(kiosk, "ExecStart").replace("/usr/lib/pelto/",
                                                                 f"{root}/usr/lib/pelto/"))
    assert command[-2:] == ["--config", "/etc/pelto/display.json"]
    command[-1] = str(config)
    environment = dict(item.split("=", 1) for item in shlex.split(unit_value(kiosk, "Environment")))
    folder = root / "run-user"
    folder.mkdir(mode=0o700)
    prefix = []
    if os.getuid() == 0:
        # cage refuses to run as root, and the unit never runs it so.
        nobody = pwd.getpwnam("nobody")
        os.chown(folder, nobody.pw_uid, nobody.pw_gid)
        prefix = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"]
    env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": str(folder), "LOCALAPPDATA": str(folder),
           "HOME": str(folder), "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
           "WLR_LIBINPUT_NO_DEVICES": "1", **environment}
    assert shutil.which(command[0])
    process = subprocess.Popen([*prefix, *command], env=env, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        assert read_address(process) == "http://127.0.0.1:8191/customer?panel=kiosk"
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
        end(process)


STOP_INSTANCES = "stop pelto-service@*.service pelto-display-kiosk@*.service"
RESTART_INSTANCES = "try-restart pelto-service@*.service pelto-display-kiosk@*.service"
ENABLED_LINKS = {
    "etc/systemd/system/multi-user.target.wants/pelto-service@kassa.service":
        "/usr/lib/systemd/system/pelto-service@.service",
    "etc/systemd/system/graphical.target.wants/pelto-display-kiosk@kassa.service":
        "/usr/lib/systemd/system/pelto-display-kiosk@.service",
}
# Links of another package's units, which the package's scripts must leave alone.
OTHER_LINKS = {"etc/systemd/system/multi-user.target.wants/ssh.service":
               "/lib/systemd/system/ssh.service"}
DATA = {"var/lib/PELTO/services.json": "{}", "var/lib/PELTO/logs/kassa.log": "[pelto-service]\n"}


@pytest.fixture
def systemctl(tmp_path):
    """A `systemctl` on PATH that records its arguments, one call a line, instead of acting."""
    folder = tmp_path / "stand-in"
    folder.mkdir()
    calls = tmp_path / "systemctl-calls"
    program = folder / "systemctl"
    program.write_text(f'#!/bin/sh\necho "$*" >> {shlex.quote(str(calls))}\n')
    program.chmod(0o755)

    def recorded():
        return calls.read_text().splitlines() if calls.exists() else []

    recorded.path = f"{folder}:/usr/sbin:/usr/bin:/sbin:/bin"
    return recorded


@pytest.fixture(scope="module")
def maintainer_scripts(deb, tmp_path_factory):
    folder = tmp_path_factory.mktemp("control")
    subprocess.run(["dpkg-deb", "--control", str(deb), str(folder)], check=True)
    return folder


def machine_state(root, systemd_running):
    """A target root with the technician's data and enabled instances, and systemd running or not
    (dpkg names the root in DPKG_ROOT when it runs the scripts without chroot)."""
    for path, text in DATA.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)
    for path, target in {**ENABLED_LINKS, **OTHER_LINKS}.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).symlink_to(target)
    if systemd_running:
        (root / "run/systemd/system").mkdir(parents=True)


def present(root, paths):
    return {path for path in paths if os.path.lexists(root / path)}


# script, its arguments, systemd running, the calls expected, whether the data and the enabled
# instances' links are still there afterwards
SCRIPT_CASES = [
    ("prerm", ["remove"], True, [STOP_INSTANCES], True),
    ("prerm", ["remove"], False, [], True),
    ("prerm", ["upgrade", "0.2.0"], True, [], True),
    ("postinst", ["configure", ""], True, ["daemon-reload"], True),
    ("postinst", ["configure", "0.1.0"], True, ["daemon-reload", RESTART_INSTANCES], True),
    ("postinst", ["configure", ""], False, [], True),
    ("postrm", ["remove"], True, ["daemon-reload"], True),
    ("postrm", ["upgrade", "0.2.0"], True, ["daemon-reload"], True),
    ("postrm", ["purge"], True, ["daemon-reload"], False),
    ("postrm", ["purge"], False, [], False),
]


@pytest.mark.parametrize("script, arguments, systemd_running, calls, kept", SCRIPT_CASES)
def test_maintainer_scripts_stop_restart_and_purge_the_units_instances(
        maintainer_scripts, systemctl, tmp_path, script, arguments, systemd_running, calls, kept):
    root = tmp_path / "target"
    machine_state(root, systemd_running)
    result = subprocess.run([str(maintainer_scripts / script), *arguments], capture_output=True,
                            text=True, timeout=PATIENCE,
                            env={"PATH": systemctl.path, "DPKG_ROOT": str(root)})
    assert result.returncode == 0, result
    assert systemctl() == calls
    ours = {*DATA, *ENABLED_LINKS}
    assert present(root, ours) == (ours if kept else set())
    assert present(root, OTHER_LINKS) == set(OTHER_LINKS)
    if not kept:
        assert not (root / "var/lib/PELTO").exists()


def test_dpkg_installs_removes_and_purges_the_package_in_a_root_folder(deb, systemctl, tmp_path):
    """dpkg itself, on a root folder of the test's own (its scripts run without chroot there, with
    the stand-in as systemctl): what each step leaves, and what it asks of systemd."""
    root = tmp_path / "root"
    for folder in ("var/lib/dpkg/updates", "var/lib/dpkg/info", "run/systemd/system"):
        (root / folder).mkdir(parents=True)
    (root / "var/lib/dpkg/status").touch()

    def dpkg(*arguments):
        result = subprocess.run(
            ["dpkg", f"--root={root}", "--force-script-chrootless", "--force-depends",
             "--force-not-root", "--log=/dev/null", *arguments], capture_output=True, text=True,
            timeout=PATIENCE, env={**os.environ, "PATH": systemctl.path})
        assert result.returncode == 0, result
        return result.stderr

    dpkg("--install", str(deb))
    assert present(root, PROGRAMS) == set(PROGRAMS)
    assert (root / "var/lib/PELTO").is_dir() and systemctl() == ["daemon-reload"]
    machine_state(root, systemd_running=False)  # systemd's folder is there already
    own_file = root / "usr/lib/pelto/bin/kassaserver"  # the technician's, beside the programs
    own_file.write_text("#!/bin/sh\n")

    warnings = dpkg("--remove", "pelto")
    assert present(root, [*PROGRAMS, SERVICE_UNIT, KIOSK_UNIT]) == set()
    assert systemctl() == ["daemon-reload", STOP_INSTANCES, "daemon-reload"]
    assert present(root, {*DATA, *ENABLED_LINKS}) == {*DATA, *ENABLED_LINKS}

    warnings += dpkg("--purge", "pelto")
    assert not (root / "var/lib/PELTO").exists()
    assert present(root, ENABLED_LINKS) == set() and present(root, OTHER_LINKS) == set(OTHER_LINKS)
    assert systemctl()[3:] == ["daemon-reload"]
    # Only the technician's file keeps a folder of the package, and dpkg says so. (/var/lib holds
    # dpkg's own database in this root, where no other package owns the folder.)
    assert [line for line in warnings.splitlines()
            if "not empty" in line and "'/var/lib'" not in line] == [
        "dpkg: warning: while removing pelto, directory '/usr/lib/pelto/bin' not empty so not "
        "removed"]
    assert own_file.exists()
    status = subprocess.run(["dpkg-query", f"--root={root}", "--show", "--showformat=${Status}",
                             "pelto"], capture_output=True, text=True)
    assert "installed" not in status.stdout.replace("not-installed", ""), status
