"""The ZIP and the MSI that `cpack` makes under the windows preset, used as a technician would:
unpacked, or installed with msiexec into a Wine prefix of the test's own, the service host run
from there in console mode, and the MSI removed again."""

import json
import os
import subprocess
import zipfile
from pathlib import Path

import pytest

from pelto_testing import PACKAGES, PATIENCE, PLATFORM, wait_for

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="the Windows packages")

# What both packages hold, relative to C:\Program Files\PELTO.
KIT_FILES = {
    "pelto-service.exe",
    "pelto-display.exe",
    "README.md",
    "INSTALL.txt",
    "examples/services.json",
    "examples/display.json",
}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"


def package(suffix):
    found = sorted(PACKAGES.glob(f"pelto-*-windows-x64.{suffix}"))
    assert len(found) == 1, found
    return found[0]


WINE_TOOLS = Path(__file__).resolve().parent.parent / "wine"


@pytest.fixture
def own_prefix(tmp_path, monkeypatch):
    r"""A Wine prefix of the test's own: the MSI installs into C:\Program Files and C:\ProgramData,
    which other tests' programs in the shared prefix may write to at the same time."""
    prefix = tmp_path / "prefix"
    subprocess.run([str(WINE_TOOLS / "setup-prefix"), str(prefix)], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=300)
    monkeypatch.setenv("WINEPREFIX", str(prefix))
    yield prefix
    subprocess.run([str(WINE_TOOLS / "cleanup-prefix"), str(prefix)], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, timeout=300)


def drive_c():
    return Path(os.environ["WINEPREFIX"]) / "drive_c"


def wine(*args):
    return subprocess.run(["wine", *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=PATIENCE)


def files_below(folder):
    return {path.relative_to(folder).as_posix() for path in folder.rglob("*") if path.is_file()}


def run_service_host(kit, program, data, tmp_path, env=None):
    """Runs `program` (the service host of a package) in console mode for the entry "paket",
    whose program prints a line; returns the host log once that line is in it."""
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
        return wait_for(lambda: log.exists() and "från paketet" in log.read_text() and
                        log.read_text(), what="the child's line in the host log")
    finally:
        for pidfile in (host_pid, child_pid):
            if pidfile.exists():
                kit.run("pelto-testchild", ["kill", pidfile.read_text().strip()])
        host.wait(timeout=PATIENCE)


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
    return wine("reg", "query", rf"{UNINSTALL_KEY}\{code}").returncode == 0


def test_msi_installs_runs_and_uninstalls_cleanly(kit, tmp_path, own_prefix):
    msi = package("msi")
    code = product_code(msi)
    program_folder = drive_c() / "Program Files" / "PELTO"
    data = drive_c() / "ProgramData" / "PELTO"

    # Installed and removed without being used: nothing of it is left.
    assert wine("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    assert files_below(program_folder) == KIT_FILES
    assert data.is_dir() and registered(code)
    assert wine("msiexec", "/x", kit.native_path(msi), "/qn").returncode == 0
    assert not program_folder.exists() and not data.exists() and not registered(code)

    # Installed, used: the technician adds the loader DLL and services.json, the host runs from
    # C:\Program Files\PELTO with the machine's data folder and writes its log there.
    assert wine("msiexec", "/i", kit.native_path(msi), "/qn").returncode == 0
    (program_folder / "WebView2Loader.dll").write_bytes(b"MZ")
    log = run_service_host(kit, r"C:\Program Files\PELTO\pelto-service.exe", data, tmp_path)
    assert r"] startar " in log

    # Removed: the program folder goes with everything in it, the technician's data stays.
    assert wine("msiexec", "/x", kit.native_path(msi), "/qn").returncode == 0
    assert not program_folder.exists() and not registered(code)
    assert files_below(data) == {"services.json", "logs/paket.log"}
    for path in (data / "logs" / "paket.log", data / "services.json"):
        path.unlink()
    (data / "logs").rmdir()
    data.rmdir()
