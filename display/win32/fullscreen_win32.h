// Borderless fullscreen: a normal window without decorations covering a whole monitor. The
// display mode is never changed, and the window is never made topmost, so that the till's own
// dialogs and the system's can still come in front of it.
#pragma once

#include <windows.h>

#include <optional>

#include "display/window/window_settings.h"

namespace pelto {

// Takes the caption and frame off the window and covers `monitor` (its whole rectangle, taskbar
// area included) or, without one, the monitor nearest to the window; then tells the shell that
// the window is fullscreen so that the taskbar stays behind it. The display never returns to
// windowed mode, so nothing of the window's earlier placement is kept.
void enter_borderless_fullscreen(HWND window, const std::optional<ChosenMonitor>& monitor);

// Asks for the window to become the foreground window. Windows refuses that to a process that
// has not had the user's last input; a simulated press of the Alt key counts as such input, so
// the request is made once more after one.
void bring_to_foreground(HWND window);

}  // namespace pelto
