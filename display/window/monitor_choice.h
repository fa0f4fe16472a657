// Which monitor the display window goes to, and the lines that tell the technician about it.
// The platform lists the monitors in the system's own order; position 0 is the first of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pelto {

// One monitor as the system describes it: the whole monitor, taskbar area included, in physical
// pixels and virtual-screen coordinates.
struct MonitorInfo {
  std::optional<std::string> name;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The monitor the window goes to: where it is in the system's list, and what it covers.
struct ChosenMonitor {
  std::size_t index = 0;
  MonitorInfo info;
};

struct MonitorChoice {
  std::optional<std::size_t> position;  // nothing when there is no monitor at all
  std::string warning;  // for standard error; empty when there is nothing to warn of
};

// Without a configured position the second monitor when there are several: the first one is
// usually the till's own screen. A configured position that does not exist falls back to the
// first monitor, with a warning.
MonitorChoice choose_monitor(std::size_t count, std::optional<std::uint64_t> configured);

// The standard output line about the chosen monitor, or about there being none.
std::string monitor_report_line(const std::optional<MonitorInfo>& chosen);

}  // namespace pelto
