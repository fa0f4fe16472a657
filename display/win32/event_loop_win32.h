// The display's one message loop, on the UI thread.
#pragma once

#include <windows.h>

namespace pelto {

// Runs the thread's messages until the display window's events ask for the end (a close
// request, from whatever sender) or WM_QUIT arrives, then ends the process with the exit code.
[[noreturn]] void run_event_loop(HWND window);

}  // namespace pelto
