// The display's one message loop, on the UI thread.
#pragma once

#include <windows.h>

#include <memory>

#include "display/win32/engine_recovery_win32.h"

namespace pelto {

// Runs the thread's messages until the display window's events ask for the end (a close
// request, from whatever sender) or WM_QUIT arrives, then releases the web view, which closes
// it, and ends the process with the exit code.
[[noreturn]] void run_message_loop(HWND window, std::unique_ptr<EngineRecovery> web_view);

}  // namespace pelto
