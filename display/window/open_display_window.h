// Opening the display window, the window steps of start-up, the same on every platform: choose the
// monitor and report it, create the window, hide the pointer when asked. The platform supplies the
// effects.
#pragma once

#include "common/result.h"
#include "display/config/display_config.h"
#include "display/display_system.h"
#include "display/window_system.h"

namespace pelto {

// Chooses and reports the monitor, creates the window and hides the pointer when `hideCursor`
// asks for it; the monitor's lines go to `streams`. The failure is "kunde inte skapa fönstret: {}",
// for the fatal report.
Result<Done> open_display_window(const DisplayConfig& config, WindowSystem& windows,
                                 DiagnosticStreams& streams);

}  // namespace pelto
