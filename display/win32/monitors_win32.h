// The monitors as Windows lists them.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "display/window/monitor_choice.h"

namespace pelto {

// Every monitor of the virtual screen, in the order EnumDisplayMonitors reports them: not
// sorted, the primary monitor not moved to the front. A failed enumeration leaves the list as
// far as it got.
std::vector<HMONITOR> enumerate_monitors();

// The monitor's device name and whole rectangle (taskbar area included) in physical pixels, or
// nothing when the system no longer knows the monitor (removed since it was listed).
std::optional<MonitorInfo> read_monitor_info(HMONITOR monitor);

}  // namespace pelto
