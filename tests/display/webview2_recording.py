"""What the tests of the Windows web view share: the record of the stand-in loader
(test-tools/webview2-recorder), read back as the calls the display made, and the moves a test
makes on the display's window."""

import contextlib
import json

from display_testing import end_by_force
from pelto_testing import PATIENCE, programs_own, wait_for

# The fatal report's hint for every failure to create the web view.
HINT = ("\n\nPå Windows krävs Microsoft Edge WebView2 Runtime - den ingår i Windows 11 och finns på "
        "de flesta datorer med Windows 10; där den saknas installeras Microsofts Evergreen WebView2 "
        "Runtime.")


# What the display registers against a page's requests, on each new web view before it
# navigates (test_page_containment_windows.py raises the events).
CONTAINMENT = [
    "get_Settings",
    "put_AreDefaultScriptDialogsEnabled",
    "add_ScriptDialogOpening",
    "add_PermissionRequested",
    "add_NewWindowRequested",
    "QueryInterface ICoreWebView2_4",
    "add_DownloadStarting",
    "QueryInterface ICoreWebView2_10",
    "add_BasicAuthenticationRequested",
    "QueryInterface ICoreWebView2Controller4",
    "put_AllowExternalDrop",
    # and what later runtimes let it answer as well
    "QueryInterface ICoreWebView2Settings4",
    "put_IsGeneralAutofillEnabled",
    "put_IsPasswordAutosaveEnabled",
    "QueryInterface ICoreWebView2Settings7",
    "put_HiddenPdfToolbarItems",
    "QueryInterface ICoreWebView2_5",
    "add_ClientCertificateRequested",
    "QueryInterface ICoreWebView2_11",
    "add_ContextMenuRequested",
    "QueryInterface ICoreWebView2_18",
    "add_LaunchingExternalUriScheme",
    "QueryInterface ICoreWebView2_25",
    "add_SaveAsUIShowing",
    "QueryInterface ICoreWebView2_27",
    "add_ScreenCaptureStarting",
]


def name(entry):
    call = entry["call"]
    if call == "QueryInterface":
        return "QueryInterface " + entry["interface"]
    if call == "completed":
        return "completed " + entry["what"]
    return call


class Recording:
    """The record file of one run of the display."""

    def __init__(self, path):
        self.path = path

    def entries(self):
        if not self.path.exists():
            return []
        # Whole lines only: the display may be half-way through writing the last one.
        text = self.path.read_bytes()
        return [json.loads(line) for line in text[:text.rfind(b"\n") + 1].splitlines() if line]

    def names(self):
        return [name(entry) for entry in self.entries()]

    def first(self, call):
        return next(entry for entry in self.entries() if entry["call"] == call)

    def count(self, call):
        return sum(1 for entry in self.entries() if entry["call"] == call)

    def wait_for_call(self, call, after=0, what=None):
        """Waits until `call` has been recorded more than `after` times; returns the last one.
        A failed wait names the calls that were recorded, so that it shows where the run stood."""
        try:
            wait_for(lambda: self.count(call) > after, what=what or call)
        except AssertionError as timed_out:
            raise AssertionError(f"{timed_out}; recorded: {self.names()[-12:]}") from None
        return [entry for entry in self.entries() if entry["call"] == call][-1]


@contextlib.contextmanager
def running(process):
    """The process, ended by force if the test leaves it running."""
    try:
        yield process
    finally:
        if process.poll() is None:
            end_by_force(process)


def wininfo(kit, *args):
    return kit.run_tool("pelto-wininfo", [str(arg) for arg in args], timeout=PATIENCE)


def close_and_wait(kit, process):
    """Posts the display a close request and collects what it wrote."""
    result = wininfo(kit, "post-close")
    # A display that has ended meanwhile is the test's to judge by its exit code.
    assert result.returncode == 0 or process.poll() is not None, (
        f"post-close: exit code {result.returncode}, {result.stderr!r}")
    stdout, stderr = process.communicate(timeout=PATIENCE)
    return stdout, programs_own(stderr)


def dismiss_the_box_and_wait(kit, process):
    wait_for(lambda: wininfo(kit, "press-ok", "PELTO").returncode == 0 or process.poll() is not None,
             what="the fatal report's box")
    stdout, stderr = process.communicate(timeout=PATIENCE)
    return stdout, programs_own(stderr)


def write_config(display, name, **values):
    path = display.root / f"{name}.json"
    path.write_text(json.dumps(values))
    return path
