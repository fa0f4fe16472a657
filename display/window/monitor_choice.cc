#include "display/window/monitor_choice.h"

namespace pelto {

MonitorChoice choose_monitor(std::size_t count, std::optional<std::uint64_t> configured) {
  MonitorChoice choice;
  if (count == 0) return choice;
  if (!configured) {
    choice.position = count >= 2 ? 1 : 0;
  } else if (*configured < count) {
    choice.position = static_cast<std::size_t>(*configured);
  } else {
    choice.position = 0;
    choice.warning = "pelto display: skärm " + std::to_string(*configured) + " finns inte (" +
                     std::to_string(count) + " ansluten(a)) - använder den första\n";
  }
  return choice;
}

std::string monitor_report_line(const std::optional<MonitorInfo>& chosen) {
  if (!chosen) return "skärm: ingen hittad - fönstret hamnar där systemet vill\n";
  return "skärm: " + chosen->name.value_or("namnlös") + " (" + std::to_string(chosen->width) + "x" +
         std::to_string(chosen->height) + ")\n";
}

}  // namespace pelto
