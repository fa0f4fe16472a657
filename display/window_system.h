// What the display's start-up needs of the window system: the monitors, the display window, its
// pointer, the web view in it and the event loop. The platform library implements it (win32/,
// qt/); the unit tests drive the start-up with fakes.
#pragma once

#include <cstddef>
#include <optional>

#include "common/result.h"
#include "display/page/web_view_setup.h"
#include "display/recovery/engine_faults.h"
#include "display/window/monitor_choice.h"
#include "display/window/window_settings.h"

namespace pelto {

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // How many monitors there are, listed in the system's own order, unsorted: position 0 is the
  // first. Called once, before any window exists.
  virtual std::size_t list_monitors() = 0;
  // The monitor at a position of that list; nothing when it went away since it was listed.
  virtual std::optional<MonitorInfo> describe_monitor(std::size_t position) = 0;
  // Creates and shows the display window, on the settings' monitor when there is one; the
  // toolkit's error text when it cannot.
  virtual Result<Done> create_display_window(const WindowSettings& settings) = 0;
  // Hides the pointer over the window's client area from now on.
  virtual void hide_cursor() = 0;
  // Creates the web view over the window's whole client area, with the watchdog script in every
  // document, and starts loading the page; the web-view component's description of the failure
  // when it cannot. The system keeps the web view until the event loop ends, reports the
  // engine's faults to `faults` and carries out its answers.
  virtual Result<Done> create_web_view(const WebViewSpec& spec, EngineFaults& faults) = 0;
  // Runs the window's event loop until the window is asked to close, releases the web view, then
  // ends the process with the loop's exit code.
  [[noreturn]] virtual void run_event_loop() = 0;
};

}  // namespace pelto
