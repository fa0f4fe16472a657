"""The web view on Windows, under Wine on an X server, against the tests' stand-ins for
WebView2Loader.dll: one records every call the display makes into a make-believe WebView2 Runtime
(test-tools/webview2-recorder), one answers as a machine without the runtime does
(test-tools/webview2-no-runtime). The recorder can also be told to go wrong at any step."""

import json
import os
import re
from pathlib import Path

import pytest

from pelto_testing import PATIENCE, PLATFORM, TOOLS, programs_own, wait_for
from webview2_recording import (CONTAINMENT, HINT, close_and_wait, dismiss_the_box_and_wait, name,
                                running, wininfo, write_config)

pytestmark = pytest.mark.skipif(PLATFORM != "windows", reason="WebView2 is the Windows web view")

ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
             " --autoplay-policy=no-user-gesture-required")

# A successful creation, call by call, as the recorder names the calls.
CREATION = [
    "CreateCoreWebView2EnvironmentWithOptions",
    "completed CreateCoreWebView2EnvironmentWithOptions",
    "QueryInterface ICoreWebView2Environment10",
    "CreateCoreWebView2ControllerOptions",
    "put_IsInPrivateModeEnabled",
    "CreateCoreWebView2ControllerWithOptions",
    "completed CreateCoreWebView2ControllerWithOptions",
    "get_CoreWebView2",
    "get_Settings",
    "put_IsStatusBarEnabled",
    "put_AreDefaultContextMenusEnabled",
    "put_IsZoomControlEnabled",
    "put_AreDevToolsEnabled",
    "QueryInterface ICoreWebView2Settings5",
    "put_IsPinchZoomEnabled",
    "QueryInterface ICoreWebView2Settings6",
    "put_IsSwipeNavigationEnabled",
    *CONTAINMENT,
    "put_Bounds",
    "AddScriptToExecuteOnDocumentCreated",
    "completed AddScriptToExecuteOnDocumentCreated",
    "Navigate",
    # The window may have changed size while the creation waited.
    "put_Bounds",
    "put_IsVisible",
    "MoveFocus",
    # The first call of the page's loads past every service worker (the Network domain on).
    "CallDevToolsProtocolMethod",
    "add_ProcessFailed",
]


# The system folder alone, on top of which a test puts the loader it wants.
SYSTEM_PATH = r"C:\windows\system32;C:\windows"


@pytest.mark.parametrize("config_name, unix_locale, language",
                         [(None, "sv_SE.UTF-8", "sv-SE"), ("kassa2", "fi_FI.UTF-8", "fi-FI")],
                         ids=["without --config", "kassa2.json"])
def test_creation_calls_every_step_in_order_with_the_values_of_the_display(
        session, kit, monkeypatch, config_name, unix_locale, language):
    display, record, env = session
    # Wine takes the user's interface language from the locale of its Linux processes.
    monkeypatch.setenv("LC_ALL", unix_locale)
    args = []
    if config_name:
        args = ["--config", display.path(write_config(display, config_name, port=8123,
                                                      retrySeconds=7, fullscreen=False,
                                                      width=800, height=600))]
    with running(display.start(*args, env=env)) as process:
        record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        entries = record.entries()
        assert [name(entry) for entry in entries[:len(CREATION)]] == CREATION
        assert not any(entry["call"] == "unexpected" for entry in entries), entries
        assert not any(entry.get("other_thread") for entry in entries), entries

        environment = entries[0]
        folder = display.path(display.local_app_data / "PELTO" / "webview" /
                              (config_name or "display"))
        assert environment["browserExecutableFolder"] is None
        assert environment["userDataFolder"] == folder
        assert environment["apartment"] == "STA"
        options = environment["options"]
        assert options["AdditionalBrowserArguments"] == ARGUMENTS
        assert options["TargetCompatibleBrowserVersion"] == "119.0.2151.40"
        assert options["AllowSingleSignOnUsingOSPrimaryAccount"] is False
        assert options["Language"] == language
        # The later options interfaces derive from IUnknown: the object must not claim them.
        assert environment["options_answers"] == {
            "IUnknown": True, "ICoreWebView2EnvironmentOptions": True,
            "ICoreWebView2EnvironmentOptions2": False}

        controller = record.first("CreateCoreWebView2ControllerWithOptions")
        assert controller["options"] == {"ProfileName": None, "IsInPrivateModeEnabled": False}
        parent = controller["parent"]
        assert parent["is_window"] and parent["top_level"] and parent["own_process"]
        assert parent["title"] == "pelto"
        for call in ("CreateCoreWebView2EnvironmentWithOptions",
                     "CreateCoreWebView2ControllerWithOptions",
                     "AddScriptToExecuteOnDocumentCreated"):
            answers = record.first(call)["handler_answers"]
            assert answers["IUnknown"] and sum(answers.values()) == 2, (call, answers)

        settings = {entry["call"]: entry["value"] for entry in entries
                    if entry["call"].startswith("put_Is") or entry["call"].startswith("put_Are")}
        assert settings == {"put_IsInPrivateModeEnabled": False, "put_IsStatusBarEnabled": False,
                            "put_AreDefaultContextMenusEnabled": True,
                            "put_IsZoomControlEnabled": False, "put_AreDevToolsEnabled": False,
                            "put_IsPinchZoomEnabled": False, "put_IsSwipeNavigationEnabled": False,
                            "put_AreDefaultScriptDialogsEnabled": False, "put_IsVisible": True,
                            "put_IsGeneralAutofillEnabled": False,
                            "put_IsPasswordAutosaveEnabled": False}

        bounds = record.first("put_Bounds")
        assert bounds["bounds"] == bounds["client"] and bounds["bounds"][2] > 0
        script = record.first("AddScriptToExecuteOnDocumentCreated")["script"]
        assert script.startswith("(function () {") and script.endswith("})();")
        assert f"var timer = setTimeout(load, {7 if config_name else 3}000);" in script
        assert record.first("MoveFocus")["reason"] == 0  # programmatic

        stdout, stderr = close_and_wait(kit, process)
    address = stdout.decode().splitlines()[0].removeprefix("pelto display -> ")
    # The web view starts on the display's own empty document, from which the script goes on
    # to the page address (and tries it again while its answer hangs).
    assert record.first("Navigate")["uri"] == "data:text/html,"
    assert f'var home = "{address}";' in script
    assert process.returncode == 0, stderr.decode()
    tail = [name(entry) for entry in record.entries()][-2:]
    assert tail == ["Close", "unloaded"]
    # Nothing of the runtime is still held when the process goes.
    assert all(count == 0 for count in record.entries()[-1]["alive"].values()), record.entries()[-1]


def test_the_web_view_follows_the_client_area_and_keeps_its_bounds_while_minimised(session, kit):
    display, record, env = session
    config = write_config(display, "fönster", fullscreen=False, width=800, height=600)
    with running(display.start("--config", display.path(config), env=env)) as process:
        record.wait_for_call("MoveFocus", what="the end of the creation")

        resized = record.count("put_Bounds")
        moved = record.count("NotifyParentWindowPositionChanged")
        assert wininfo(kit, "resize-client", "pelto", 640, 480).returncode == 0
        bounds = record.wait_for_call("put_Bounds", after=resized, what="bounds after resizing")
        assert bounds["bounds"] == bounds["client"] == [0, 0, bounds["client"][2],
                                                        bounds["client"][3]]
        assert bounds["client"][2:] == [640, 480]
        wait_for(lambda: record.count("NotifyParentWindowPositionChanged") > moved,
                 what="the controller told of the move")

        assert wininfo(kit, "minimize").returncode == 0
        wait_for(lambda: json.loads(wininfo(kit, "describe").stdout)["iconic"], what="minimised")
        before_restore = record.count("put_Bounds")
        assert wininfo(kit, "restore").returncode == 0
        restored = record.wait_for_call("put_Bounds", after=before_restore,
                                        what="bounds after restoring")
        assert restored["bounds"] == restored["client"] and not restored["minimized"]
        assert not any(entry["call"] == "put_Bounds" and entry["minimized"]
                       for entry in record.entries()), "no bounds set while minimised"

        close_and_wait(kit, process)
    assert process.returncode == 0


WM_ENTERSIZEMOVE = 0x0231


@pytest.mark.parametrize("action", [["refocus"], ["send", "pelto", WM_ENTERSIZEMOVE]],
                         ids=["activated again", "a move or resize begins"])
def test_the_focus_moves_into_the_page_again(session, kit, action):
    display, record, env = session
    with running(display.start(env=env)) as process:
        record.wait_for_call("MoveFocus", what="the end of the creation")
        before = record.count("MoveFocus")
        assert wininfo(kit, *action).returncode == 0
        focus = record.wait_for_call("MoveFocus", after=before, what="focus moved again")
        assert focus["reason"] == 0
        close_and_wait(kit, process)
    assert process.returncode == 0


@pytest.mark.parametrize("fault", ["destroy-later:put_IsVisible", "destroy:put_IsVisible"],
                         ids=["while the loop runs", "before the loop waits"])
def test_a_window_destroyed_by_another_module_gives_up_the_controller_and_ends_the_display(
        session, kit, fault):
    display, record, env = session
    with running(display.start(env={**env, "PELTO_WEBVIEW2_FAULT": fault})) as process:
        stdout, stderr = process.communicate(timeout=PATIENCE)
        stderr = programs_own(stderr)
    destroyed = record.first("parent destroyed")
    assert destroyed["destroyed"]
    # The window's own reference goes with WM_DESTROY, the others when the loop ends.
    assert destroyed["controller_references_after"] == destroyed[
        "controller_references_before"] - 1 > 0, destroyed
    assert process.returncode == 1
    assert stderr.decode() == "pelto display: visningsfönstret finns inte längre\n"
    assert record.names()[-2:] == ["Close", "unloaded"]
    assert all(count == 0 for count in record.entries()[-1]["alive"].values()), record.entries()[-1]


ASYNCHRONOUS = {"CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2ControllerWithOptions",
                "AddScriptToExecuteOnDocumentCreated"}

FAILURES = [
    # (fault of the recorder, what the description must say)
    ("fail:CreateCoreWebView2EnvironmentWithOptions",
     r"WebView2 error: 0x80004005 .+ \(CreateCoreWebView2EnvironmentWithOptions\)"),
    ("deliver:CreateCoreWebView2EnvironmentWithOptions",
     r"WebView2 error: 0x80070005 .+ \(CreateCoreWebView2EnvironmentWithOptions\)"),
    ("null:CreateCoreWebView2EnvironmentWithOptions",
     r"CreateCoreWebView2EnvironmentWithOptions lämnade inget objekt"),
    ("quit:CreateCoreWebView2EnvironmentWithOptions",
     r"WM_QUIT kom under väntan på CreateCoreWebView2EnvironmentWithOptions"),
    ("missing:ICoreWebView2Environment10",
     r"WebView2 error: 0x80004002 .+ \(ICoreWebView2Environment10\)"),
    ("fail:CreateCoreWebView2ControllerOptions",
     r"WebView2 error: 0x80004005 .+ \(CreateCoreWebView2ControllerOptions\)"),
    ("fail:put_IsInPrivateModeEnabled",
     r"WebView2 error: 0x80004005 .+ \(put_IsInPrivateModeEnabled\)"),
    ("fail:CreateCoreWebView2ControllerWithOptions",
     r"WebView2 error: 0x80004005 .+ \(CreateCoreWebView2ControllerWithOptions\)"),
    ("deliver:CreateCoreWebView2ControllerWithOptions",
     r"WebView2 error: 0x80070005 .+ \(CreateCoreWebView2ControllerWithOptions\)"),
    ("null:CreateCoreWebView2ControllerWithOptions",
     r"CreateCoreWebView2ControllerWithOptions lämnade inget objekt"),
    ("quit:CreateCoreWebView2ControllerWithOptions",
     r"WM_QUIT kom under väntan på CreateCoreWebView2ControllerWithOptions"),
    ("fail:get_CoreWebView2", r"WebView2 error: 0x80004005 .+ \(get_CoreWebView2\)"),
    ("null:get_CoreWebView2", r"get_CoreWebView2 lämnade inget objekt"),
    ("fail:get_Settings", r"WebView2 error: 0x80004005 .+ \(get_Settings\)"),
    ("fail:put_IsStatusBarEnabled", r"WebView2 error: 0x80004005 .+ \(put_IsStatusBarEnabled\)"),
    ("fail:put_AreDefaultContextMenusEnabled",
     r"WebView2 error: 0x80004005 .+ \(put_AreDefaultContextMenusEnabled\)"),
    ("fail:put_IsZoomControlEnabled",
     r"WebView2 error: 0x80004005 .+ \(put_IsZoomControlEnabled\)"),
    ("fail:put_AreDevToolsEnabled", r"WebView2 error: 0x80004005 .+ \(put_AreDevToolsEnabled\)"),
    ("missing:ICoreWebView2Settings5", r"WebView2 error: 0x80004002 .+ \(ICoreWebView2Settings5\)"),
    ("fail:put_IsPinchZoomEnabled", r"WebView2 error: 0x80004005 .+ \(put_IsPinchZoomEnabled\)"),
    ("missing:ICoreWebView2Settings6", r"WebView2 error: 0x80004002 .+ \(ICoreWebView2Settings6\)"),
    ("fail:put_IsSwipeNavigationEnabled",
     r"WebView2 error: 0x80004005 .+ \(put_IsSwipeNavigationEnabled\)"),
    # the answers to a page's requests
    ("fail:put_AreDefaultScriptDialogsEnabled",
     r"WebView2 error: 0x80004005 .+ \(put_AreDefaultScriptDialogsEnabled\)"),
    ("fail:add_ScriptDialogOpening",
     r"WebView2 error: 0x80004005 .+ \(add_ScriptDialogOpening\)"),
    ("fail:add_PermissionRequested",
     r"WebView2 error: 0x80004005 .+ \(add_PermissionRequested\)"),
    ("fail:add_NewWindowRequested", r"WebView2 error: 0x80004005 .+ \(add_NewWindowRequested\)"),
    ("fail:add_DownloadStarting", r"WebView2 error: 0x80004005 .+ \(add_DownloadStarting\)"),
    ("fail:add_BasicAuthenticationRequested",
     r"WebView2 error: 0x80004005 .+ \(add_BasicAuthenticationRequested\)"),
    ("fail:put_AllowExternalDrop", r"WebView2 error: 0x80004005 .+ \(put_AllowExternalDrop\)"),
    ("fail:put_HiddenPdfToolbarItems",
     r"WebView2 error: 0x80004005 .+ \(put_HiddenPdfToolbarItems\)"),
    ("fail:add_ScreenCaptureStarting",
     r"WebView2 error: 0x80004005 .+ \(add_ScreenCaptureStarting\)"),
    ("destroy:add_ScreenCaptureStarting",
     r"WebView2 error: 0x80070578 .+ \(GetClientRect\)"),
    ("fail:put_Bounds", r"WebView2 error: 0x80004005 .+ \(put_Bounds\)"),
    ("fail:AddScriptToExecuteOnDocumentCreated",
     r"WebView2 error: 0x80004005 .+ \(AddScriptToExecuteOnDocumentCreated\)"),
    ("deliver:AddScriptToExecuteOnDocumentCreated",
     r"WebView2 error: 0x80070005 .+ \(AddScriptToExecuteOnDocumentCreated\)"),
    ("quit:AddScriptToExecuteOnDocumentCreated",
     r"WM_QUIT kom under väntan på AddScriptToExecuteOnDocumentCreated"),
    ("fail:Navigate", r"WebView2 error: 0x80004005 .+ \(Navigate\)"),
    ("fail:put_IsVisible", r"WebView2 error: 0x80004005 .+ \(put_IsVisible\)"),
    ("fail:MoveFocus", r"WebView2 error: 0x80004005 .+ \(MoveFocus\)"),
]


@pytest.mark.parametrize("fault, description", FAILURES, ids=[fault for fault, _ in FAILURES])
def test_a_failure_at_any_step_ends_creation_there_in_the_fatal_report(session, kit, fault,
                                                                       description):
    display, record, env = session
    with running(display.start(env={**env, "PELTO_WEBVIEW2_FAULT": fault})) as process:
        stdout, stderr = dismiss_the_box_and_wait(kit, process)
    assert process.returncode == 1
    text = stderr.decode()
    prefix, suffix = "pelto display: kunde inte skapa webbvyn: ", HINT + "\n"
    assert text.startswith(prefix) and text.endswith(suffix), text
    assert re.fullmatch(description, text[len(prefix):-len(suffix)]), text
    assert display.log_text() == text
    # Nothing after the failing step: the last call the runtime saw is the one that failed.
    kind, what = fault.split(":")
    names = record.names()
    last = {"missing": "QueryInterface " + what, "quit": "quit posted",
            "destroy": "parent destroyed"}.get(kind, what)
    if kind in ("deliver", "null") and what in ASYNCHRONOUS:
        last = "completed " + what
    assert names[-2:] == [last, "unloaded"], names


def test_without_the_runtime_the_fatal_report_names_the_runtime(display, kit, x_wine_prefix):
    loader = display.path(TOOLS / "webview2-no-runtime")
    with running(display.start(env={"PATH": loader + ";" + SYSTEM_PATH})) as process:
        stdout, stderr = dismiss_the_box_and_wait(kit, process)
    assert process.returncode == 1
    text = stderr.decode()
    assert re.fullmatch(r"pelto display: kunde inte skapa webbvyn: WebView2 error: 0x80070002 .+ "
                        r"\(CreateCoreWebView2EnvironmentWithOptions\)" + re.escape(HINT) + "\n",
                        text), text
    assert display.log_text() == text


def test_without_the_loader_beside_the_program_windows_refuses_to_start_it(display, kit):
    # A copy of the program alone in a folder, and no stand-in on the search path either.
    display.own_copy()
    result = display.run(env={"PATH": SYSTEM_PATH})
    assert result.returncode not in (0, 1)
    assert result.stdout == b"", "not even the page address: none of the program ran"
    assert display.log_text() is None


# The kernel's own folders on Linux take no new entries from anyone, root included; Wine maps
# the refusal to ERROR_ACCESS_DENIED.
KERNEL_FOLDER = "/sys/kernel"


@pytest.mark.parametrize("obstacle, code", [
    ("webview", "0x800700B7"), ("configuration name", "0x800700B7"),
    ("user data folder", "0x800700B7"), ("no right to make it", "0x80070005")],
    ids=["a file in place of webview", "a file in place of the name's folder",
         "a file in place of LOCALAPPDATA", "a LOCALAPPDATA that takes no folder"])
def test_a_data_folder_that_cannot_be_made_is_the_fatal_report(session, kit, obstacle, code):
    # The runtime makes the folder itself (the stand-in as it does): a file where a folder must
    # be (ERROR_ALREADY_EXISTS: the name is taken) or a folder that may not be written ends the
    # environment call with the error of the folder that could not be made.
    display, record, env = session
    pelto = display.local_app_data / "PELTO"
    log = display.log
    if obstacle == "webview":
        pelto.mkdir(parents=True)
        (pelto / "webview").write_text("")
    elif obstacle == "configuration name":
        (pelto / "webview").mkdir(parents=True)
        (pelto / "webview" / "display").write_text("")
    elif obstacle == "user data folder":
        # The log cannot be written either; the box still names it.
        display.local_app_data.write_text("")
    else:
        if not os.path.isdir(KERNEL_FOLDER):
            pytest.skip(f"no {KERNEL_FOLDER} here")
        env = {**env, "LOCALAPPDATA": display.path(KERNEL_FOLDER)}
        log = Path(KERNEL_FOLDER) / "PELTO" / "pelto-display.log"
    result, shown = display.run_to_box(env=env)
    assert result.returncode == 1
    text = result.stderr.decode()
    message = text.removeprefix("pelto display: ").removesuffix("\n")
    assert re.fullmatch(rf"kunde inte skapa webbvyn: WebView2 error: {code} [^\n]+ "
                        r"\(CreateCoreWebView2EnvironmentWithOptions\)" + re.escape(HINT), message)
    assert text == f"pelto display: {message}\n"
    assert shown == f"{message}\n\nLogg: {display.path(log)}"
    logged = obstacle in ("webview", "configuration name")
    assert display.log_text(log) == (text if logged else None)
    assert record.names()[-2:] == ["CreateCoreWebView2EnvironmentWithOptions", "unloaded"]


def test_a_start_begins_without_the_service_workers_of_earlier_runs_and_keeps_the_rest(
        session, kit):
    # A worker left by an earlier run would answer the page address in the server's place.
    display, record, env = session
    profile = display.local_app_data / "PELTO" / "webview" / "display" / "EBWebView" / "Default"
    workers = profile / "Service Worker" / "ScriptCache"
    workers.mkdir(parents=True)
    (workers / "index").write_text("worker")
    (profile / "Network").mkdir()
    (profile / "Network" / "Cookies").write_text("cookies")
    (profile / "Local Storage").mkdir()
    with running(display.start(env=env)) as process:
        record.wait_for_call("add_ProcessFailed", what="the end of the creation")
        close_and_wait(kit, process)
    assert not (profile / "Service Worker").exists()
    assert (profile / "Network" / "Cookies").read_text() == "cookies"
    assert (profile / "Local Storage").is_dir()


def test_a_resize_while_creation_waits_reaches_the_web_view_before_it_is_shown(session, kit):
    # The window changes size while the display waits for the script's registration, when the
    # web view does not follow the window yet: its bounds are set again before it is shown.
    display, record, env = session
    config = write_config(display, "fönster", fullscreen=False, width=800, height=600)
    env = {**env, "PELTO_WEBVIEW2_FAULT": "resize:AddScriptToExecuteOnDocumentCreated"}
    with running(display.start("--config", display.path(config), env=env)) as process:
        record.wait_for_call("MoveFocus", what="the end of the creation")
        names = record.names()
        resized = record.first("parent resized")["client"]
        bounds = [entry for entry in record.entries() if entry["call"] == "put_Bounds"]
        assert bounds[0]["bounds"] != resized, "the first bounds come before the resize"
        last = bounds[-1]
        assert last["bounds"] == last["client"] == resized, bounds
        assert names.index("put_IsVisible") > names.index("parent resized")
        close_and_wait(kit, process)
    assert process.returncode == 0
