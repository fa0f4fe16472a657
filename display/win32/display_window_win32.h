// The display's one top-level window on Windows.
#pragma once

#include <windows.h>

#include <string>

#include "common/result.h"
#include "display/cursor_state.h"
#include "display/event_loop.h"
#include "display/window_settings.h"

namespace pelto {

// Creates the display window with `settings`: hidden first, sized (windowed) or made borderless
// fullscreen, then shown and moved onto the chosen monitor, with a drop target, and from then
// on reporting its events. The failure is the place and the system's error, "CreateWindowExW:
// {} (os error {})" for example. The window lives until the process ends.
Result<HWND> create_display_window(const WindowSettings& settings);

// The pointer is hidden whenever it is over the window's client area from now on.
void hide_cursor(HWND window);

// The loop mode that the window's events have left, for the event loop; wait once the window is
// gone.
LoopMode window_loop_mode(HWND window);

// Delivers the last event, the end of the loop, to the window's event handler.
void notify_loop_ending(HWND window);

}  // namespace pelto
