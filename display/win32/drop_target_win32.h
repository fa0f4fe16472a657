// Files dropped onto the display window are taken and ignored: the customer screen shows the
// till's page and nothing else, but a drop must not be refused with the forbidden-sign pointer
// as though the window were broken.
#pragma once

#include <windows.h>

#include <shellapi.h>  // HDROP; after windows.h, which it needs

namespace pelto {

// Registers the window as an OLE drop target that accepts files and does nothing with them.
// The calling thread must be a single-threaded apartment. A failed registration reports nothing:
// the window works without it.
void register_drop_target(HWND window);

// The answer to WM_DROPFILES, which windows with WS_EX_ACCEPTFILES get from drags that do not
// use OLE: the files are ignored and the system's memory for the drop is released.
void ignore_dropped_files(HDROP drop);

}  // namespace pelto
