// Per-monitor DPI on every Windows version the display meets. The newer calls are looked up at
// run time, so that the program still starts on a system that lacks them.
#pragma once

#include <windows.h>

namespace pelto {

// Declares the process per-monitor DPI aware (version 2, else version 1, else the older
// process-wide forms), so that every coordinate the display sees is in physical pixels. Called
// once, before the first monitor query and before any window exists; a system that refuses
// every form leaves the process DPI-unaware, scaled by the system.
void declare_dpi_awareness();

// The window's DPI, else that of the monitor nearest to it, else 96.
UINT window_dpi(HWND window);

// The outer size of a window with these styles whose client area is `client` at `dpi`. Sides
// that would not fit a window system's coordinates are held at the largest there is.
SIZE outer_size_for_client(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace pelto
