// The display's one top-level window on Windows.
#pragma once

#include <windows.h>

#include <string>

#include "common/result.h"
#include "display/window/event_loop.h"
#include "display/window/pointer_state.h"
#include "display/window/window_settings.h"

namespace pelto {

// Creates the display window with `settings`: hidden first, sized (windowed) or made borderless
// fullscreen, then shown and moved onto the chosen monitor, with a drop target, and from then
// on reporting its events. The failure is the place and the system's error, "CreateWindowExW:
// {} (os error {})" for example. The window lives until the process ends.
Result<HWND> new_display_window(const WindowSettings& settings);

// The pointer is hidden whenever it is over the window's client area from now on.
void hide_pointer_over_client_area(HWND window);

// Once the pointer is to be hidden, follows it over the window's child windows too (the web
// view's, which take the mouse messages there) with a low-level mouse hook. For the event loop
// to call as it starts: Windows silently removes such a hook when its thread does not answer
// within the hook time-out, and creating the web view keeps this thread from its messages for
// as long as the runtime takes.
void follow_pointer_over_child_windows(HWND window);

// The loop mode that the window's events have left, for the event loop; wait once the window is
// gone.
LoopMode window_loop_mode(HWND window);

// Delivers the last event, the end of the loop, to the window's event handler.
void notify_loop_ending(HWND window);

}  // namespace pelto
