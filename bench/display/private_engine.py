"""Private copies of a browser's files, so that its memory figure is its own on a machine where
other programs use the same engine. The proportional set size (Pss) splits every page of a file
among all the processes that map it; a copy in a folder of its own is mapped by the measured
program alone, so each of its pages counts wholly to the program, as it does on a till where the
display is the only program with this engine. The copies are the same bytes: the program runs the
same code and touches the same pages, only no one else shares them.

What stays shared is what a program opens by a path of its own (Qt's plugins, Chromium's
libraries opened at run time, fonts, the dynamic loader): a few MiB, left out of both programs
alike. `memory_parts.sharers` tells whether anyone outside maps the files the copy stands for."""

import shutil
import subprocess
from pathlib import Path

QT_ENGINE_PROCESS = Path("/usr/lib/qt6/libexec/QtWebEngineProcess")
QT_RESOURCES = Path("/usr/share/qt6/resources")
QT_LOCALES = Path("/usr/share/qt6/translations/qtwebengine_locales")
# Qt opens its platform plugin by path; the libraries that plugin needs come through the loader.
QT_XCB_PLUGIN = Path("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so")
CHROMIUM_FOLDER = Path("/usr/lib/chromium")
CHROMIUM_WRAPPER = Path("/usr/bin/chromium")
# What a program on the copies maps only if a copy did not take.
QT_INSTALLED = ("/usr/lib/x86_64-linux-gnu/libQt6", str(QT_ENGINE_PROCESS), str(QT_RESOURCES))
CHROMIUM_INSTALLED = (str(CHROMIUM_FOLDER) + "/",)


def _libraries(*programs):
    """The shared libraries the programs load at their start, as the dynamic loader finds them
    (the loader itself and the kernel's vdso left out)."""
    found = {}
    for program in programs:
        listing = subprocess.run(["ldd", str(program)], capture_output=True, text=True, check=True).stdout
        for line in listing.splitlines():
            name, arrow, rest = line.strip().partition(" => ")
            if arrow and rest.startswith("/"):
                found[name] = Path(rest.split(" (")[0])
    return found


def _copy_libraries(libraries, folder):
    folder.mkdir(parents=True, exist_ok=True)
    for name, path in libraries.items():
        shutil.copy2(path.resolve(), folder / name)


def qt_engine(display, folder):
    """Copies the display's libraries and Qt WebEngine's files into `folder`; returns the
    environment that makes the display and its engine processes use the copies."""
    folder = Path(folder)
    libraries = folder / "lib"
    _copy_libraries(_libraries(display, QT_ENGINE_PROCESS, QT_XCB_PLUGIN), libraries)
    shutil.copy2(QT_ENGINE_PROCESS, folder / QT_ENGINE_PROCESS.name)
    shutil.copytree(QT_RESOURCES, folder / "resources")
    shutil.copytree(QT_LOCALES, folder / "locales")
    return {"LD_LIBRARY_PATH": str(libraries),
            "QTWEBENGINEPROCESS_PATH": str(folder / QT_ENGINE_PROCESS.name),
            "QTWEBENGINE_RESOURCES_PATH": str(folder / "resources"),
            "QTWEBENGINE_LOCALES_PATH": str(folder / "locales")}


def chromium(folder):
    """Copies Chromium's folder and libraries into `folder`; returns the environment and the
    launcher to run: Debian's own wrapper, only pointed at the copy."""
    folder = Path(folder)
    copy = folder / "chromium"
    shutil.copytree(CHROMIUM_FOLDER, copy, symlinks=True)
    libraries = folder / "lib"
    _copy_libraries(_libraries(CHROMIUM_FOLDER / "chromium"), libraries)
    wrapper = folder / "chromium-wrapper"
    text = CHROMIUM_WRAPPER.read_text()
    if "\nLIBDIR=/usr/lib/$APPNAME\n" not in text:
        raise RuntimeError(f"{CHROMIUM_WRAPPER} does not set LIBDIR as expected")
    wrapper.write_text(text.replace("\nLIBDIR=/usr/lib/$APPNAME\n", f"\nLIBDIR={copy}\n"))
    wrapper.chmod(0o755)
    return {"LD_LIBRARY_PATH": str(libraries)}, str(wrapper)

