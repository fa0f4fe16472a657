#include "display/window/monitor_choice.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(ChooseMonitor, PicksTheSecondByDefaultAndFallsBackToTheFirst) {
  struct Case {
    std::size_t count;
    std::optional<std::uint64_t> configured;
    std::optional<std::size_t> position;
    const char* warning;
  };
  const Case cases[] = {
      {0, std::nullopt, std::nullopt, ""},
      {0, 0, std::nullopt, ""},
      {0, 3, std::nullopt, ""},
      {1, std::nullopt, 0, ""},
      {2, std::nullopt, 1, ""},
      {3, std::nullopt, 1, ""},
      {2, 0, 0, ""},
      {3, 2, 2, ""},
      // The fallback is always the first monitor, never the default second one.
      {2, 2, 0, "pelto display: skärm 2 finns inte (2 ansluten(a)) - använder den första\n"},
      {3, 7, 0, "pelto display: skärm 7 finns inte (3 ansluten(a)) - använder den första\n"},
      {1, 1, 0, "pelto display: skärm 1 finns inte (1 ansluten(a)) - använder den första\n"},
      {2, UINT64_MAX, 0,
       "pelto display: skärm 18446744073709551615 finns inte (2 ansluten(a)) - använder den "
       "första\n"},
  };
  for (const Case& c : cases) {
    const MonitorChoice choice = choose_monitor(c.count, c.configured);
    const std::string what = std::to_string(c.count) + " monitors, configured " +
                             (c.configured ? std::to_string(*c.configured) : "none");
    EXPECT_EQ(choice.position, c.position) << what;
    EXPECT_EQ(choice.warning, c.warning) << what;
  }
}

TEST(MonitorReportLine, NamesTheMonitorAndItsPhysicalSize) {
  struct Case {
    MonitorInfo monitor;
    const char* line;
  };
  const Case cases[] = {
      {{"\\\\.\\DISPLAY2", -1920, 0, 1920, 1080}, "skärm: \\\\.\\DISPLAY2 (1920x1080)\n"},
      {{std::nullopt, 0, 0, 1920, 1080}, "skärm: namnlös (1920x1080)\n"},
      // An empty name is still a name.
      {{"", 0, 0, 800, 600}, "skärm:  (800x600)\n"},
      {{"A", 0, 0, 4294967295u, 0}, "skärm: A (4294967295x0)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(monitor_report_line(c.monitor), c.line);
  EXPECT_EQ(monitor_report_line(std::nullopt),
            "skärm: ingen hittad - fönstret hamnar där systemet vill\n");
}

}  // namespace
}  // namespace pelto
