"""The ZIP and the MSI that `cpack` makes under the windows preset, used as a technician would:
unpacked, or installed with msiexec into a Wine prefix of the test's own, the service host run
from there in console mode, and the MSI removed again."""

import contextlib
import json
import os
import re
import subprocess
import uuid
import zipfile
from pathlib import Path

import pytest

from pelto_testing import PACKAGES, PATIENCE, PLATFORM, TOOLS, wait_for, wine_tool

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="the Windows packages")

# What both packages hold, relative to C:\Program Files\PELTO.
KIT_FILES = {
    "pelto-service.exe",
    "pelto-display.exe",
    "pelto-status.exe",
    "README.md",
    "INSTALL.txt",
    "examples/services.json",
    "examples/display.json",
}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
SOURCE = Path(__file__).resolve().parent.parent.parent
INSTALLED_HOST = r"C:\Program Files\PELTO\pelto-service.exe"


def package(suffix):
    found = sorted(PACKAGES.glob(f"pelto-*-windows-x64.{suffix}"))
    assert len(found) == 1, found
    return found[0]


WINE_TOOLS = Path(__file__).resolve().parent.parent / "wine"


def prefix_of_the_test(tmp_path, monkeypatch):
    prefix = tmp_path / "prefix"
    subprocess.run([str(WINE_TOOLS / "setup-prefix"), str(prefix)], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=300)
    monkeypatch.setenv("WINEPREFIX", str(prefix))
    yield prefix
    subprocess.run([str(WINE_TOOLS / "cleanup-prefix"), str(prefix)], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, timeout=300)


@pytest.fixture
def own_prefix(tmp_path, monkeypatch):
    r"""A Wine prefix of the test's own: the MSI installs into C:\Program Files and C:\ProgramData,
    which other tests' programs in the shared prefix may write to at the same time."""
    yield from prefix_of_the_test(tmp_path, monkeypatch)


@pytest.fixture
def own_prefix_on_x(xvfb, tmp_path, monkeypatch):
    """The same, its Wine session on a private X server from the start, for a display's window."""
    monkeypatch.setenv("DISPLAY", xvfb)
    yield from prefix_of_the_test(tmp_path, monkeypatch)


def drive_c():
    return Path(os.environ["WINEPREFIX"]) / "drive_c"


def files_below(folder):
    return {path.relative_to(folder).as_posix() for path in folder.rglob("*") if path.is_file()}


@contextlib.contextmanager
def console_host(kit, program, data, tmp_path, env=None):
    """Runs `program` (the service host of a package) in console mode for the entry "paket",
    whose program prints a line; yields the host log once that line is in it, and ends the host
    and its program after the block."""
    child_pid = tmp_path / "child.pid"
    host_pid = tmp_path / "host.pid"
    data.mkdir(parents=True, exist_ok=True)
    (data / "services.json").write_text(json.dumps({"paket": {
        "exe": kit.native_path(kit.program("pelto-testchild")),
        "args": ["pidfile", kit.native_path(child_pid), "print", "från paketet", "sleep", "600"]}}))
    command = kit.command("pelto-service", ["paket", "--console"], env)
    command[2:2] = ["--pidfile", kit.native_path(host_pid)]
    command[command.index("--") + 1] = program
    host = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    log = data / "logs" / "paket.log"
    try:
        yield wait_for(lambda: log.exists() and "från paketet" in log.read_text() and
                       log.read_text(), what="the child's line in the host log")
    finally:
        for pidfile in (host_pid, child_pid):
            if pidfile.exists():
                kit.end_written(pidfile)
        host.wait(timeout=PATIENCE)


def run_service_host(kit, program, data, tmp_path, env=None):
    """The host log of a console host of `program` that has started its program (see above)."""
    with console_host(kit, program, data, tmp_path, env) as log:
        return log


def test_zip_holds_the_kit_and_its_service_host_runs_from_it(kit, tmp_path):
    folder = tmp_path / "unpacked"
    with zipfile.ZipFile(package("zip")) as archive:
        archive.extractall(folder)
    (top,) = folder.iterdir()
    assert files_below(top) == KIT_FILES
    data = tmp_path / "pd" / "PELTO"
    log = run_service_host(kit, kit.native_path(top / "pelto-service.exe"), data, tmp_path,
                           {"ProgramData": kit.native_path(tmp_path / "pd")})
    assert "] startar " in log


def test_install_text_says_where_the_loader_comes_from_and_repeats_the_readmes_commands():
    with zipfile.ZipFile(package("zip")) as archive:
        (name,) = [n for n in archive.namelist() if n.endswith("/INSTALL.txt")]
        text = archive.read(name).decode()
        (readme,) = [n for n in archive.namelist() if n.endswith("/README.md")]
        readme_lines = {line.strip() for line in archive.read(readme).decode().splitlines()}
    assert "WebView2Loader.dll" in text and "Microsoft.Web.WebView2" in text
    commands = [line.strip() for line in text.splitlines()
                if line.strip().startswith(("sc.exe ", "icacls "))]
    assert any(c.startswith("sc.exe create ") for c in commands)
    assert any(c.startswith("icacls ") for c in commands)
    assert [c for c in commands if c not in readme_lines] == []


def product_code(msi):
    table = subprocess.run(["msiinfo", "export", str(msi), "Property"], capture_output=True,
                           text=True, check=True).stdout
    (code,) = [line.split("\t")[1] for line in table.splitlines() if line.startswith("ProductCode\t")]
    return code


def registered(code):
    return wine_tool("reg", "query", rf"{UNINSTALL_KEY}\{code}").returncode == 0


def test_msi_installs_runs_and_uninstalls_cleanly(kit, tmp_path, own_prefix):
    msi = package("msi")
    code = product_code(msi)
    program_folder = drive_c() / "Program Files" / "PELTO"
    data = drive_c() / "ProgramData" / "PELTO"

    # Installed and removed without being used: nothing of it is left.
    assert wine_tool("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    assert files_below(program_folder) == KIT_FILES
    assert data.is_dir() and registered(code)
    assert wine_tool("msiexec", "/x", kit.native_path(msi), "/qn").returncode == 0
    assert not program_folder.exists() and not data.exists() and not registered(code)

    # Installed, used: the technician adds the loader DLL and services.json, the host runs from
    # C:\Program Files\PELTO with the machine's data folder and writes its log there.
    assert wine_tool("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    (program_folder / "WebView2Loader.dll").write_bytes(b"MZ")
    log = run_service_host(kit, r"C:\Program Files\PELTO\pelto-service.exe", data, tmp_path)
    assert r"] startar " in log

    # Removed: the program folder goes with everything in it, the technician's data stays.
    assert wine_tool("msiexec", "/x", kit.native_path(msi), "/qn").returncode == 0
    assert not program_folder.exists() and not registered(code)
    # The host's log, and the lock and state that pelto-status reads beside it.
    host_files = {"logs/paket.log", "logs/paket.lock", "logs/paket.state"}
    assert files_below(data) == {"services.json", *host_files}
    for path in [data / "services.json", *(data / name for name in host_files)]:
        path.unlink()
    (data / "logs").rmdir()
    data.rmdir()


def msi_table(msi, name):
    """The rows of one table of an MSI as dicts (msiinfo export: names, types, keys, rows)."""
    lines = subprocess.run(["msiinfo", "export", str(msi), name], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


def installed_entries():
    """(product code, version) of every entry named PELTO under Apps, that is the Uninstall key."""
    output = wine_tool("reg", "query", UNINSTALL_KEY, "/s").stdout.decode(errors="replace")
    entries, key, values = [], None, {}
    for line in [*output.splitlines(), ""]:
        if line.startswith("HKEY_") or not line.strip():
            if key and values.get("DisplayName") == "PELTO":
                entries.append((key.rsplit("\\", 1)[1], values.get("DisplayVersion")))
            key, values = (line.strip() if line.startswith("HKEY_") else None), {}
        elif key:
            name, _kind, *value = line.split(None, 2)
            values[name] = value[0] if value else ""
    return entries


@pytest.fixture(scope="module")
def other_builds(tmp_path_factory):
    """MSIs made as a fleet's next packages are: another build of this version (the build tree's
    own packaging run again), and a build of version 0.2.0 from a tree configured with
    -DPELTO_VERSION=0.2.0, with only what the packages hold built."""
    folder = tmp_path_factory.mktemp("builds")
    this_tree = PACKAGES.parent
    newer_tree = folder / "tree-0.2.0"
    steps = [
        ["cpack", "--config", str(this_tree / "CPackConfig.cmake"), "-G", "External",
         "-B", str(folder / "same")],
        ["cmake", "--preset", "windows", "-B", str(newer_tree), "-DPELTO_VERSION=0.2.0"],
        ["cmake", "--build", str(newer_tree), "--target", "pelto-service", "pelto-display",
         "pelto-status", "pelto-msi-actions"],
        ["cpack", "--config", str(newer_tree / "CPackConfig.cmake"), "-G", "External",
         "-B", str(folder / "newer")],
    ]
    for step in steps:
        result = subprocess.run(step, cwd=SOURCE, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=900)
        assert result.returncode == 0, (step, result.stdout[-3000:], result.stderr[-3000:])
    (same,) = (folder / "same").glob("pelto-0.1.0-windows-x64.msi")
    (newer,) = (folder / "newer").glob("pelto-0.2.0-windows-x64.msi")
    return same, newer


def security_descriptor(sddl):
    """Owner, DACL flags and the set of access entries of an SDDL string."""
    match = re.fullmatch(r"O:(\w+)G:(\w+)D:([A-Z]*)((?:\([^)]*\))+)", sddl)
    assert match, sddl
    entries = {tuple(entry.split(";")) for entry in re.findall(r"\(([^)]*)\)", match.group(4))}
    return match.group(1), match.group(3), entries


def test_msi_replaces_older_and_same_versions_refuses_newer_and_locks_the_data_folder(
        other_builds):
    msi = package("msi")
    same, newer = other_builds
    upgrade_codes = {product_property(m, "UpgradeCode").upper() for m in (msi, same, newer)}
    assert len(upgrade_codes) == 1
    assert len({product_code(m) for m in (msi, same, newer)}) == 3

    # Found and removed: every version up to this one, the same included (0x200) and its
    # features migrated (0x1); only detected: every newer one, which the launch condition refuses.
    rows = {row["ActionProperty"]: row for row in msi_table(msi, "Upgrade")}
    assert rows["WIX_UPGRADE_DETECTED"]["VersionMin"] == ""
    assert rows["WIX_UPGRADE_DETECTED"]["VersionMax"] == "0.1.0"
    assert int(rows["WIX_UPGRADE_DETECTED"]["Attributes"]) == 0x201
    assert rows["WIX_DOWNGRADE_DETECTED"]["VersionMin"] == "0.1.0"
    assert int(rows["WIX_DOWNGRADE_DETECTED"]["Attributes"]) == 0x2
    assert [row["Condition"] for row in msi_table(msi, "LaunchCondition")] == \
        ["NOT WIX_DOWNGRADE_DETECTED"]
    sequence = {row["Action"]: int(row["Sequence"]) for row in msi_table(msi, "InstallExecuteSequence")}
    assert sequence["InstallValidate"] < sequence["RemoveExistingProducts"] < \
        sequence["InstallInitialize"]
    # Which services run is noted before the older version's removal stops them; the programs
    # of the folder are stopped before its files go, and the services started once the new ones
    # are there.
    assert sequence["RememberRunningHosts"] < sequence["RemoveExistingProducts"]
    assert sequence["InstallInitialize"] < sequence["StopKitPrograms"] < sequence["RemoveFiles"] < \
        sequence["CheckKitFilesRemoved"] < sequence["InstallFiles"] < sequence["StartServiceHosts"]

    # Each program carries the kit's version; the texts carry none.
    for package_file, version in ((msi, "0.1.0"), (newer, "0.2.0")):
        versions = {row["FileName"].rsplit("|", 1)[-1]: row["Version"]
                    for row in msi_table(package_file, "File")}
        assert {name: v for name, v in versions.items() if name.endswith(".exe")} == \
            {name: version for name in versions if name.endswith(".exe")}
        assert {"pelto-service.exe", "pelto-display.exe"} <= set(versions)
        assert {v for name, v in versions.items() if not name.endswith(".exe")} == {""}

    # The data folder (C:\ProgramData\PELTO) is created with rights of its own, inheriting none.
    directories = {row["Directory"]: row for row in msi_table(msi, "Directory")}
    (lock,) = msi_table(msi, "MsiLockPermissionsEx")
    assert lock["Table"] == "CreateFolder" and lock["Condition"] == ""
    folder = directories[lock["LockObject"]]
    assert (folder["Directory_Parent"], folder["DefaultDir"]) == ("CommonAppDataFolder", "PELTO")
    assert lock["LockObject"] in {row["Directory_"] for row in msi_table(msi, "CreateFolder")}
    owner, flags, entries = security_descriptor(lock["SDDLText"])
    assert owner == "BA" and "P" in flags
    assert entries == {("A", "OICI", "FA", "", "", "SY"), ("A", "OICI", "FA", "", "", "BA"),
                       ("A", "OICI", "0x1200a9", "", "", "BU")}
    tables = subprocess.run(["msiinfo", "tables", str(msi)], capture_output=True, text=True,
                            check=True).stdout.split()
    assert "LockPermissions" not in tables  # the two tables must not be in one package
    summary = subprocess.run(["msiinfo", "suminfo", str(msi)], capture_output=True, text=True,
                             check=True).stdout
    # MsiLockPermissionsEx needs Windows Installer 5.
    assert int(re.search(r"^Version: (\d+)", summary, re.MULTILINE).group(1)) >= 500


def product_property(msi, name):
    (value,) = [row["Value"] for row in msi_table(msi, "Property") if row["Property"] == name]
    return value


class HostService:
    """A service registered as INSTALL.txt shows, whose command line is `program` and the entry;
    `command_line` instead gives the whole command line as it is registered."""

    def __init__(self, program, entry, start="auto", command_line=None):
        self.name = f"pelto-pkg-{uuid.uuid4().hex[:8]}"
        self.entry = entry
        command_line = command_line or f'"{program}" {entry}'
        result = wine_tool("sc", "create", self.name, "binPath=", command_line, "start=", start)
        assert result.returncode == 0, result

    def state(self):
        return self.query()[0]

    def query(self):
        """The service's state (None when sc gives none) and sc's whole answer, for a message."""
        result = wine_tool("sc", "query", self.name)
        match = re.search(rb"STATE\s+:\s+(\d+)", result.stdout)
        return (int(match.group(1)) if result.returncode == 0 and match else None), result

    def start(self):
        assert wine_tool("sc", "start", self.name).returncode == 0

    def delete(self):
        if self.state() not in (None, 1):
            wine_tool("sc", "stop", self.name)
            wait_for(lambda: self.state() == 1, what=f"{self.name} stopped")
        wine_tool("sc", "delete", self.name)


def service_data_folders():
    # Wine gives a service C:\users\Public as ProgramData, whatever C:\ProgramData is.
    return [drive_c() / "ProgramData" / "PELTO", drive_c() / "users" / "Public" / "PELTO"]


def write_service_table(kit, folder, *entries):
    """services.json with one entry per name, each running a test child that says so."""
    table = json.dumps({entry: {
        "exe": kit.native_path(kit.program("pelto-testchild")),
        "args": ["pidfile", kit.native_path(folder / f"{entry}.pid"), "print", "från tjänsten",
                 "sleep", "600"]} for entry in entries})
    for data in service_data_folders():
        data.mkdir(parents=True, exist_ok=True)
        (data / "services.json").write_text(table)


def service_log(entry):
    """The service's host log, from whichever data folder Wine gave the service."""
    for folder in service_data_folders():
        log = folder / "logs" / f"{entry}.log"
        if log.exists():
            return log.read_text(errors="replace")
    return ""


def messages_of(log_text):
    """The host's own messages in a host log, without their time stamps."""
    return re.findall(r"^\[pelto-service [^]]+\] (.*)$", log_text, re.MULTILINE)


def host_messages(entry):
    return messages_of(service_log(entry))


def started_after_stops(entry, stops):
    """The host's messages once it has stopped `stops` times and then started its program."""
    messages = host_messages(entry)
    return (messages and messages.count("stoppad") == stops and
            messages[-1].startswith("startar ") and not messages[-1].startswith("startar om ") and
            messages)


def test_msi_upgrades_leave_one_entry_the_data_and_the_services_running(
        kit, tmp_path, own_prefix, other_builds):
    older, same, newer = package("msi"), *other_builds
    program_folder = drive_c() / "Program Files" / "PELTO"
    data = drive_c() / "ProgramData" / "PELTO"
    assert wine_tool("msiexec", "/i", kit.native_path(older), "/qn").returncode == 0
    assert installed_entries() == [(product_code(older), "0.1.0")]
    # The technician's data: services.json and a host log, written by the installed host.
    run_service_host(kit, INSTALLED_HOST, data, tmp_path)
    write_service_table(kit, tmp_path, "paket", "tjanst")
    kept = ["services.json", "logs/paket.log"]
    technicians = {name: (data / name).read_bytes() for name in kept}

    service = HostService(INSTALLED_HOST, "tjanst")
    try:
        service.start()
        wait_for(lambda: started_after_stops("tjanst", 0), what="the service's first start")
        for stops, (msi, version) in enumerate([(same, "0.1.0"), (newer, "0.2.0")], 1):
            result = wine_tool("msiexec", "/i", kit.native_path(msi), "/qn")
            assert result.returncode == 0, result
            assert installed_entries() == [(product_code(msi), version)]
            assert files_below(program_folder) == KIT_FILES
            assert {name: (data / name).read_bytes() for name in kept} == technicians
            # Stopped before the old files went, started again from the new ones.
            wait_for(lambda: started_after_stops("tjanst", stops), what="the service started again")
            assert service.state() == 4

        # The older package again: refused, and nothing of the newer one touched.
        result = wine_tool("msiexec", "/i", kit.native_path(older), "/qn")
        # ERROR_INSTALL_FAILURE (1603), of which a Linux exit status keeps the low byte.
        assert result.returncode == 1603 % 256, result
        assert installed_entries() == [(product_code(newer), "0.2.0")]
        assert files_below(program_folder) == KIT_FILES
        assert started_after_stops("tjanst", 2) and service.state() == 4
    finally:
        service.delete()
        wine_tool("msiexec", "/x", kit.native_path(newer), "/qn")


def short_path(path):
    """Wine's 8.3 name of `path`, as GetShortPathName gives it."""
    result = subprocess.run(["winepath", "-s", path], capture_output=True, text=True,
                            timeout=PATIENCE, check=True)
    return result.stdout.strip()


def host_spellings():
    """Command lines that start the installed host and are written otherwise than INSTALL.txt
    writes them, each for an entry of its own: the service manager starts every one."""
    dot_folder = INSTALLED_HOST.replace("PELTO", "PELTO\\.")
    return {
        "quoted": f'"{INSTALLED_HOST}" quoted',
        "8.3 names": f"{short_path(INSTALLED_HOST)} short",
        "forward slashes": f'"{INSTALLED_HOST.replace(chr(92), "/")}" slashes',
        "without .exe": f'"{INSTALLED_HOST.removesuffix(".exe")}" noexe',
        "a dot folder": f'"{dot_folder}" dot',
        "%ProgramFiles% unexpanded": r'"%ProgramFiles%\PELTO\pelto-service.exe" variable',
        "unquoted with blanks": f"{INSTALLED_HOST} unquoted",
        "letter case": f'"{INSTALLED_HOST.lower().replace("pelto-service", "PELTO-SERVICE")}" case',
    }


def register_spellings(kit, tmp_path):
    spellings = host_spellings()
    entries = [command_line.rsplit(" ", 1)[1] for command_line in spellings.values()]
    write_service_table(kit, tmp_path, *entries, "annan")
    services = {label: HostService(None, command_line.rsplit(" ", 1)[1],
                                   command_line=command_line)
                for label, command_line in spellings.items()}
    return services


def start_all(services):
    for service in services:
        service.start()
    for service in services:
        wait_for(lambda: started_after_stops(service.entry, 0),
                 what=f"the first start of {service.entry}")


def test_msi_uninstall_stops_the_hosts_services_in_every_spelling_and_closes_its_displays(
        kit, tmp_path, own_prefix_on_x, monkeypatch):
    msi = package("msi")
    program_folder = drive_c() / "Program Files" / "PELTO"
    assert wine_tool("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    services = register_spellings(kit, tmp_path)
    other = HostService(kit.native_path(kit.program("pelto-service")), "annan")
    display = None
    try:
        start_all([*services.values(), other])
        # A display of the installed folder, with the recording stand-in as its loader.
        (program_folder / "WebView2Loader.dll").write_bytes(
            (TOOLS / "webview2-recorder" / "WebView2Loader.dll").read_bytes())
        record = tmp_path / "webview2.jsonl"
        monkeypatch.setenv("PELTO_WEBVIEW2_RECORD", kit.native_path(record))
        display_output = tmp_path / "display.out"
        with open(display_output, "wb") as output:
            display = subprocess.Popen(["wine", str(program_folder / "pelto-display.exe")],
                                       stdin=subprocess.DEVNULL, stdout=output, stderr=output)
        wait_for(lambda: display.poll() is not None or
                 (record.exists() and "Navigate" in record.read_text(errors="replace")),
                 what="the display's web view")
        assert display.poll() is None, display_output.read_bytes()

        result = wine_tool("msiexec", "/x", kit.native_path(msi), "/qn")
        assert result.returncode == 0, result
        answers = {label: service.query() for label, service in services.items()}
        stopped = {label: (answers[label][0], host_messages(service.entry)[-1:])
                   for label, service in services.items()}
        assert stopped == {label: (1, ["stoppad"]) for label in services}, \
            {label: answer for label, (state, answer) in answers.items() if state != 1}
        # Closed by its close request, not ended.
        assert display.wait(timeout=PATIENCE) == 0, display_output.read_bytes()
        # A host that runs from another folder is not the installed one's to stop.
        assert other.state() == 4 and started_after_stops("annan", 0)
        assert not program_folder.exists()
        assert installed_entries() == []
    finally:
        if display and display.poll() is None:
            display.kill()
        for service in [*services.values(), other]:
            service.delete()


def test_msi_uninstall_fails_whole_while_a_host_runs_from_the_folder_outside_the_services(
        kit, tmp_path, own_prefix):
    msi = package("msi")
    code = product_code(msi)
    program_folder = drive_c() / "Program Files" / "PELTO"
    data = drive_c() / "ProgramData" / "PELTO"
    assert wine_tool("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    # A technician's try-out in console mode, left running: no service stops it.
    with console_host(kit, INSTALLED_HOST, data, tmp_path):
        result = wine_tool("msiexec", "/x", kit.native_path(msi), "/qn")
        # ERROR_INSTALL_FAILURE, the removal rolled back: the kit whole, the host still running.
        assert result.returncode == 1603 % 256, result
        assert files_below(program_folder) == KIT_FILES and registered(code)
        log = (data / "logs" / "paket.log").read_text(errors="replace")
        assert messages_of(log)[-1].startswith("startar ")
    assert wine_tool("msiexec", "/x", kit.native_path(msi), "/qn").returncode == 0
    assert not program_folder.exists() and not registered(code)


def test_msi_upgrade_restarts_exactly_the_services_that_ran(kit, tmp_path, own_prefix,
                                                             other_builds):
    msi, same = package("msi"), other_builds[0]
    assert wine_tool("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    services = register_spellings(kit, tmp_path)
    states = {}
    for start in ("auto", "demand"):
        for running in (True, False):
            entry = f"{start}{'kor' if running else 'stoppad'}"
            states[(start, running)] = HostService(INSTALLED_HOST, entry, start=start)
    write_service_table(kit, tmp_path, *[s.entry for s in (*services.values(), *states.values())])
    try:
        start_all([*services.values(), states[("auto", True)], states[("demand", True)]])
        before = {key: service.state() for key, service in states.items()}
        assert before == {("auto", True): 4, ("auto", False): 1, ("demand", True): 4,
                          ("demand", False): 1}

        result = wine_tool("msiexec", "/i", kit.native_path(same), "/qn")
        assert result.returncode == 0, result
        assert installed_entries() == [(product_code(same), "0.1.0")]
        # Those that ran were stopped before the old files went and run again from the new ones;
        # those that were stopped stay stopped, whether or not they start with the machine.
        for service in [*services.values(), states[("auto", True)], states[("demand", True)]]:
            wait_for(lambda: started_after_stops(service.entry, 1),
                     what=f"{service.entry} started again")
        after = {key: service.state() for key, service in states.items()}
        assert after == before
        assert {label: service.state() for label, service in services.items()} == \
            {label: 4 for label in services}
        for key in (("auto", False), ("demand", False)):
            assert host_messages(states[key].entry) == []
    finally:
        for service in [*services.values(), *states.values()]:
            service.delete()
        wine_tool("msiexec", "/x", kit.native_path(same), "/qn")


def test_msi_uninstall_stops_its_hosts_services_and_leaves_what_it_did_not_install(
        kit, tmp_path, own_prefix):
    msi = package("msi")
    program_folder = drive_c() / "Program Files" / "PELTO"
    assert wine_tool("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    (program_folder / "kassaserver.exe").write_bytes(b"MZ")  # the README's {bin} example
    write_service_table(kit, tmp_path, "tjanst", "annan")
    ours = HostService(INSTALLED_HOST, "tjanst")
    # A host that runs from another folder is not the installed one's to stop.
    other = HostService(kit.native_path(kit.program("pelto-service")), "annan")
    try:
        ours.start()
        other.start()
        for entry in ("tjanst", "annan"):
            wait_for(lambda: started_after_stops(entry, 0), what=f"the child of {entry}")

        result = wine_tool("msiexec", "/x", kit.native_path(msi), "/qn")
        assert result.returncode == 0, result
        assert ours.state() == 1 and host_messages("tjanst")[-1] == "stoppad"
        assert other.state() == 4 and started_after_stops("annan", 0)
        # Only what the MSI did not put there stays, and the registrations, which it did not make.
        assert files_below(program_folder) == {"kassaserver.exe"}
        assert installed_entries() == []
    finally:
        ours.delete()
        other.delete()


def test_msi_uninstall_with_a_kit_file_held_open_asks_for_a_restart(kit, tmp_path, own_prefix):
    # A program (a virus scanner, an editor) holds one of the kit's files without sharing: the
    # uninstall cannot remove it, says so with 3010 and leaves it to the restart, never 0.
    msi = package("msi")
    program_folder = drive_c() / "Program Files" / "PELTO"
    assert wine_tool("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    held = program_folder / "pelto-display.exe"
    holder = subprocess.Popen(["wine", kit.native_path(TOOLS / "pelto-testchild.exe"), "hold",
                               kit.native_path(held), "sleep", "120"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    try:
        assert holder.stdout.readline() == b"held\n"
        result = wine_tool("msiexec", "/x", kit.native_path(msi), "/qn")
        # ERROR_SUCCESS_REBOOT_REQUIRED (3010), of which a Linux exit status keeps the low byte.
        assert result.returncode == 3010 % 256, result
        assert held.exists()
    finally:
        holder.kill()
        holder.wait(timeout=PATIENCE)
