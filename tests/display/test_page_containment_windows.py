"""What a page may ask of the web view on Windows, under Wine against the recording stand-in for
WebView2Loader.dll (test-tools/webview2-recorder): the display registers its own answer to every
request by which a page could put something over the customer screen or hold up its reloads, and
the stand-in raises each request as the runtime would and records the answer given."""

import re

import pytest

from pelto_testing import PLATFORM, wait_for
from webview2_recording import CONTAINMENT, close_and_wait, running

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="WebView2 is the Windows web view")

# COREWEBVIEW2_SCRIPT_DIALOG_KIND, COREWEBVIEW2_PERMISSION_KIND and _STATE as the API numbers them.
ALERT, CONFIRM, PROMPT, BEFOREUNLOAD = range(4)
PERMISSIONS = ["unknown", "microphone", "camera", "geolocation", "notifications", "other sensors",
               "clipboard read", "multiple automatic downloads", "file read write", "autoplay",
               "local fonts", "midi system exclusive messages", "window management"]
ALLOW, DENY = 1, 2

# (case, event raised, what the handler must have set through the arguments, and nothing else).
# A dialog that is not accepted is cancelled: confirm() gives false, prompt() null whatever its
# result text, alert() returns. "Leave this page?" alone is accepted.
CASES = [
    ("alert", "ScriptDialogOpening", ALERT, {}),
    ("confirm", "ScriptDialogOpening", CONFIRM, {}),
    ("prompt", "ScriptDialogOpening", PROMPT, {}),
    ("leave this page?", "ScriptDialogOpening", BEFOREUNLOAD, {"accepted": True}),
    *[(f"permission: {name}", "PermissionRequested", kind,
       {"State": ALLOW if name == "autoplay" else DENY}) for kind, name in enumerate(PERMISSIONS)],
    ("permission of a kind a later runtime adds", "PermissionRequested", 40, {"State": DENY}),
    ("new window after a tap", "NewWindowRequested", 1, {"Handled": 1}),
    ("new window from script alone", "NewWindowRequested", 0, {"Handled": 1}),
    ("download", "DownloadStarting", 0, {"Cancel": 1, "Handled": 1}),
    ("HTTP login", "BasicAuthenticationRequested", 0, {"Cancel": 1}),
    # What later runtimes let the display answer as well. A server's question for a client
    # certificate is answered with none, and no chooser opens.
    ("client certificate", "ClientCertificateRequested", 0, {"Handled": 1}),
    ("another program after a tap", "LaunchingExternalUriScheme", 1, {"Cancel": 1}),
    ("another program from script alone", "LaunchingExternalUriScheme", 0, {"Cancel": 1}),
    ("Save as", "SaveAsUIShowing", 0, {"Cancel": 1}),
    ("screen capture", "ScreenCaptureStarting", 0, {"Cancel": 1}),
    # The runtime's menu stays (not handled), without what prints, saves or opens a window; a
    # separator goes where it would stand at an edge or next to another.
    ("context menu", "ContextMenuRequested", 0, {"menu": [
        "back", "forward", "reload", "-", "copyLinkLocation", "-", "copyImage", "-",
        {"moreTools": ["selectAll"]}]}),
]

HANDLERS = {
    "ScriptDialogOpening": "ICoreWebView2ScriptDialogOpeningEventHandler",
    "PermissionRequested": "ICoreWebView2PermissionRequestedEventHandler",
    "NewWindowRequested": "ICoreWebView2NewWindowRequestedEventHandler",
    "DownloadStarting": "ICoreWebView2DownloadStartingEventHandler",
    "BasicAuthenticationRequested": "ICoreWebView2BasicAuthenticationRequestedEventHandler",
    "ClientCertificateRequested": "ICoreWebView2ClientCertificateRequestedEventHandler",
    "ContextMenuRequested": "ICoreWebView2ContextMenuRequestedEventHandler",
    "LaunchingExternalUriScheme": "ICoreWebView2LaunchingExternalUriSchemeEventHandler",
    "SaveAsUIShowing": "ICoreWebView2SaveAsUIShowingEventHandler",
    "ScreenCaptureStarting": "ICoreWebView2ScreenCaptureStartingEventHandler",
}

# A line of the display log without its time stamp.
STAMP = r"pelto display: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d "


def log_lines(display):
    return [re.sub("^" + STAMP, "", line) for line in (display.log_text() or "").splitlines()]


def test_every_request_of_a_page_gets_the_displays_answer_at_once(session, kit):
    display, record, env = session
    raise_them = ",".join(f"{event}:{value}" for _, event, value, _ in CASES)
    with running(display.start(env={**env, "PELTO_WEBVIEW2_RAISE": raise_them})) as process:
        record.wait_for_call("MoveFocus", what="the end of the creation")
        wait_for(lambda: record.count("raised") >= len(CASES), what="every request raised")
        close_and_wait(kit, process)
    assert process.returncode == 0
    entries = record.entries()
    names = record.names()

    # In place before the first navigation, so that even the first document meets them; the
    # runtime's own dialogs are off, or a dialog would show whatever the handler answers.
    navigate = names.index("Navigate")
    start = names.index(CONTAINMENT[1])
    assert names[start - 1:start - 1 + len(CONTAINMENT)] == CONTAINMENT
    assert start + len(CONTAINMENT) < navigate
    assert record.first("put_AreDefaultScriptDialogsEnabled")["value"] is False
    # A file dropped anywhere on the window is not the web view's to open.
    assert record.first("put_AllowExternalDrop")["value"] is False
    for event, interface in HANDLERS.items():
        answers = record.first("add_" + event)["handler_answers"]
        assert answers["IUnknown"] and answers[interface] and sum(answers.values()) == 2, answers

    raised = [entry for entry in entries if entry["call"] == "raised"]
    assert len(raised) == len(CASES), raised
    for (case, event, value, answer), entry in zip(CASES, raised):
        assert (entry["event"], entry["value"]) == (event, value), case
        # One handler, answered inside the event (S_OK, no deferral), with exactly this.
        assert entry["handler_results"] == [0], (case, entry)
        assert entry["answer"] == answer, (case, entry)
    # No deferral taken, no download operation, login response or window features asked for.
    assert not any(entry["call"] == "unexpected" for entry in entries), entries
    assert all(count == 0 for count in entries[-1]["alive"].values()), entries[-1]
    # Autofill and saved passwords off; the PDF viewer without save (1), print (2), save as (4).
    assert record.first("put_IsGeneralAutofillEnabled")["value"] is False
    assert record.first("put_IsPasswordAutosaveEnabled")["value"] is False
    assert record.first("put_HiddenPdfToolbarItems")["value"] == 1 | 2 | 4

    # The first refusal of each kind in the web view's life is told, a second one not.
    again = "fler gånger loggas inte för den här webbvyn"
    assert log_lines(display) == [
        f"sidan nekades ett klientcertifikat (kassa.test:443) - {again}",
        f"sidan nekades att öppna ett annat program - {again}",
        f'sidan nekades dialogen "Spara som" - {again}',
        f"sidan nekades att dela skärmen - {again}"]


# What a runtime older than each answer lacks, and what the display's log then says; none of them
# keeps the page from being shown.
OPTIONAL = [
    ("ICoreWebView2_4", "add_DownloadStarting", "nedladdningar stoppas inte"),
    ("ICoreWebView2_10", "add_BasicAuthenticationRequested", "inloggningsrutor stoppas inte"),
    ("ICoreWebView2Controller4", "put_AllowExternalDrop", "filer som släpps på sidan öppnas"),
    ("ICoreWebView2Settings4", "put_IsGeneralAutofillEnabled",
     "tidigare kunders inmatningar kan föreslås"),
    ("ICoreWebView2Settings7", "put_HiddenPdfToolbarItems",
     "PDF-visarens knappar för att spara och skriva ut syns"),
    ("ICoreWebView2_5", "add_ClientCertificateRequested",
     "körmiljöns dialog för klientcertifikat kan visas"),
    ("ICoreWebView2_11", "add_ContextMenuRequested",
     "snabbmenyn behåller utskrift, sparande och nya fönster"),
    ("ICoreWebView2_18", "add_LaunchingExternalUriScheme",
     "frågan om att öppna ett annat program stoppas inte"),
    ("ICoreWebView2_25", "add_SaveAsUIShowing", 'dialogen "Spara som" stoppas inte'),
    ("ICoreWebView2_27", "add_ScreenCaptureStarting", "valet av skärm att dela stoppas inte"),
]


@pytest.mark.parametrize("missing", [OPTIONAL[-2:], OPTIONAL],
                         ids=["a runtime of the version asked for", "none of the later ones"])
def test_an_answer_the_runtime_lacks_is_left_out_with_a_line_and_the_page_is_shown(
        session, kit, missing):
    # The display asks for runtime 119: Save as (128) and screen capture (131) came later.
    display, record, env = session
    with running(display.start(env={**env, "PELTO_WEBVIEW2_RAISE": "ScriptDialogOpening:1",
                                    "PELTO_WEBVIEW2_MISSING": ",".join(i for i, _, _ in missing)})
                 ) as process:
        record.wait_for_call("MoveFocus", what="the end of the creation")
        record.wait_for_call("raised", what="a request answered all the same")
        close_and_wait(kit, process)
    assert process.returncode == 0
    names = record.names()
    for interface, call, _ in missing:
        assert f"QueryInterface {interface}" in names and call not in names, (interface, names)
    present = [entry[1] for entry in OPTIONAL if entry not in missing]
    assert all(call in names for call in present), names
    assert record.first("raised")["answer"] == {}  # confirm() answered "cancel" as before
    assert log_lines(display) == [f"WebView2 Runtime saknar {interface} - {what}"
                                  for interface, _, what in missing]


def test_an_unset_text_of_the_environment_options_is_a_null_pointer(session, kit):
    # Wine always names a user interface language, so the stand-in puts each text of the
    # options to null and to empty after reading the display's values, and reads it again.
    display, record, env = session
    with running(display.start(env=env)) as process:
        record.wait_for_call("MoveFocus", what="the end of the creation")
        close_and_wait(kit, process)
    assert process.returncode == 0
    environment = record.first("CreateCoreWebView2EnvironmentWithOptions")
    assert environment["options_unset"] == {
        "AdditionalBrowserArguments": [None, None], "Language": [None, None],
        "TargetCompatibleBrowserVersion": [None, None]}
