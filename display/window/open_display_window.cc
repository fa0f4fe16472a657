#include "display/window/open_display_window.h"

namespace pelto {

Result<Done> open_display_window(const DisplayConfig& config, WindowSystem& windows,
                                 DiagnosticStreams& streams) {
  const std::size_t count = windows.list_monitors();
  const MonitorChoice choice = choose_monitor(count, config.monitor);
  if (!choice.warning.empty()) streams.write_standard_error(choice.warning);
  std::optional<ChosenMonitor> chosen;
  if (choice.position) {
    // A monitor unplugged between the two questions is treated as no monitor at all: the window
    // then goes where the system puts it rather than onto a rectangle that no longer exists.
    if (std::optional<MonitorInfo> info = windows.describe_monitor(*choice.position)) {
      chosen = ChosenMonitor{*choice.position, *info};
    }
  }
  streams.write_standard_output(
      monitor_report_line(chosen ? std::optional<MonitorInfo>(chosen->info) : std::nullopt));
  Result<Done> created = windows.create_display_window(window_settings(config, chosen));
  if (!created) return Failure{"kunde inte skapa fönstret: " + created.error()};
  if (config.hideCursor) windows.hide_cursor();
  return Done{};
}

}  // namespace pelto
