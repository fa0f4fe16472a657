"""Where the Qt display window goes on Qt's offscreen platform with one, two and three screens,
and how start-up ends when Qt has no screen to show anything on: one fatal report, exit code 1,
never a box that nobody could see or dismiss."""

import json

import pytest

from display_testing import ADDRESS_PREFIX, DEFAULT_ADDRESS
from pelto_testing import PLATFORM

pytestmark = pytest.mark.skipif(PLATFORM != "linux", reason="Qt's platforms")


def screen(name, x, width, height, dpr=1):
    return {"name": name, "x": x, "y": 0, "width": width, "height": height, "logicalDpi": 96,
            "logicalBaseDpi": 96, "dpr": dpr}


SCREENS = {
    1: [screen("A", 0, 1280, 1024)],
    2: [screen("A", 0, 1280, 1024), screen("B", 1280, 1920, 1080)],
    # The third at 150 %: Qt's size is logical, the report gives the physical one.
    3: [screen("A", 0, 1280, 1024), screen("B", 1280, 1920, 1080), screen("C", 3200, 1280, 800, 1.5)],
}
WARNING = "pelto display: skärm {} finns inte ({} ansluten(a)) - använder den första\n"


@pytest.mark.parametrize(
    "count, monitor, report, warning",
    [
        (1, None, "A (1280x1024)", ""),
        (2, None, "B (1920x1080)", ""),
        (3, None, "B (1920x1080)", ""),
        (2, 0, "A (1280x1024)", ""),
        (3, 2, "C (1920x1200)", ""),
        (2, 2, "A (1280x1024)", WARNING.format(2, 2)),
        (1, 1, "A (1280x1024)", WARNING.format(1, 1)),
    ],
)
def test_the_monitor_is_chosen_among_qts_screens_in_their_order(display, tmp_path, count, monitor,
                                                                report, warning):
    screens = tmp_path / "screens.json"
    screens.write_text(json.dumps({"screens": SCREENS[count]}))
    config = {} if monitor is None else {"monitor": monitor}
    (display.work / "display.json").write_text(json.dumps(config))
    result = display.open(env={"QT_QPA_PLATFORM": f"offscreen:configfile={screens}"})
    assert result.ended_by_test, "the window opened and waited"
    assert result.stdout.decode() == f"{ADDRESS_PREFIX}{DEFAULT_ADDRESS}\nskärm: {report}\n"
    assert result.stderr.decode() == warning


NO_SCREEN = "kunde inte skapa fönstret: ingen skärm kunde öppnas med Qt-plattformen "


@pytest.mark.parametrize(
    "env, reason",
    [
        ({}, "xcb (DISPLAY är inte satt, WAYLAND_DISPLAY är inte satt)"),
        ({"DISPLAY": ":65000"}, "xcb (DISPLAY=:65000, WAYLAND_DISPLAY är inte satt)"),
        ({"WAYLAND_DISPLAY": "pelto-none", "XDG_RUNTIME_DIR": "{tmp}"},
         "wayland;xcb (DISPLAY är inte satt, WAYLAND_DISPLAY=pelto-none)"),
        ({"QT_QPA_PLATFORM": "xcb", "DISPLAY": ":65000"},
         "xcb (DISPLAY=:65000, WAYLAND_DISPLAY är inte satt)"),
        # Shown as text, whatever bytes the variable holds.
        ({"DISPLAY": ":\udcff1"}, "xcb (DISPLAY=:\ufffd1, WAYLAND_DISPLAY är inte satt)"),
    ],
    ids=["nothing set", "dead X display", "dead Wayland display", "xcb asked for", "not UTF-8"],
)
def test_without_a_display_the_window_step_is_fatal_instead_of_running_unseen(display, tmp_path,
                                                                              env, reason):
    env = {key: value.format(tmp=tmp_path) for key, value in env.items()}
    result = display.run(env=env)
    assert result.stdout.decode() == (f"{ADDRESS_PREFIX}{DEFAULT_ADDRESS}\n"
                                      "skärm: ingen hittad - fönstret hamnar där systemet vill\n")
    result.stdout = b""
    assert display.fatal_message(result) == NO_SCREEN + reason


def test_arguments_that_qt_would_take_for_its_own_are_ignored_like_any_other(display):
    # Qt acts on some of its arguments (-platform, -reverse, -qwindowgeometry): none reaches it.
    result = display.run("-platform", "offscreen", "-reverse", "-qwindowgeometry", "1x1+5+5")
    result.stdout = b""
    assert display.fatal_message(result) == NO_SCREEN + \
        "xcb (DISPLAY är inte satt, WAYLAND_DISPLAY är inte satt)"


# Qt platforms that cannot open a screen here: eglfs ends the process from inside Qt, linuxfb
# comes up without a screen and would end it on the first window, vkkhrdisplay shows no widgets
# (its box would wait for ever).
SCREENLESS = {
    # Qt's own words on why, between the platform's name and the two variables.
    "eglfs": (NO_SCREEN + "eglfs: ", " (DISPLAY är inte satt, WAYLAND_DISPLAY är inte satt)"),
    "linuxfb": ("kunde inte skapa fönstret: Qt-plattformen linuxfb har ingen skärm", ""),
    "vkkhrdisplay": ("kunde inte skapa fönstret: Qt-plattformen vkkhrdisplay visar bara Vulkan-ytor, "
                     "inga fönster", ""),
}


@pytest.mark.parametrize("platform", SCREENLESS)
def test_qt_platforms_without_a_screen_end_in_the_fatal_report(display, platform):
    env = {"QT_QPA_PLATFORM": platform}
    early = display.run("--config", env=env)
    assert display.fatal_message(early) == "--config kräver en sökväg"
    assert early.stderr.decode() == "pelto display: --config kräver en sökväg\n", "nothing of Qt's"
    display.log.unlink()
    late = display.run(env=env)
    assert late.stdout.decode().startswith(ADDRESS_PREFIX)
    late.stdout = b""
    start, end = SCREENLESS[platform]
    message = display.fatal_message(late)
    assert message.startswith(start) and message.endswith(end), message
