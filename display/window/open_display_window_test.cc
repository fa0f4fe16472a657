#include "display/window/open_display_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pelto {
namespace {

// Records every call in order, the diagnostic lines among them, so that a test sees the order of
// the steps as well as the values.
class RecordingWindowSystem : public WindowSystem, public DiagnosticStreams {
 public:
  void write_standard_output(const std::string& text) override { calls.push_back("out " + text); }
  void write_standard_error(const std::string& text) override { calls.push_back("err " + text); }
  std::size_t list_monitors() override {
    calls.push_back("list");
    return monitors.size();
  }
  std::optional<MonitorInfo> describe_monitor(std::size_t position) override {
    calls.push_back("describe " + std::to_string(position));
    if (unplugged) return std::nullopt;
    return monitors.at(position);
  }
  Result<Done> create_display_window(const WindowSettings& settings) override {
    calls.push_back("create " + (settings.monitor ? std::to_string(settings.monitor->index)
                                                  : std::string("-")));
    created = settings;
    if (!creation_error.empty()) return Failure{creation_error};
    return Done{};
  }
  void hide_cursor() override { calls.push_back("hide"); }
  Result<Done> create_web_view(const WebViewSpec&, EngineFaults&) override {
    calls.push_back("web view");
    return Done{};
  }
  void run_event_loop() override { std::abort(); }

  std::vector<MonitorInfo> monitors;
  bool unplugged = false;
  std::string creation_error;
  std::vector<std::string> calls;
  std::optional<WindowSettings> created;
};

using Calls = std::vector<std::string>;

TEST(OpenDisplayWindow, ReportsTheMonitorBeforeTheWindowAndHidesThePointerAfterIt) {
  RecordingWindowSystem system;
  system.monitors = {{"A", 0, 0, 1280, 1024}, {"B", 1280, 0, 1920, 1080}};
  DisplayConfig config;
  ASSERT_TRUE(open_display_window(config, system, system));
  EXPECT_EQ(system.calls,
            (Calls{"list", "describe 1", "out skärm: B (1920x1080)\n", "create 1", "hide"}));
  ASSERT_TRUE(system.created);
  EXPECT_EQ(system.created->fullscreen, FullscreenMode::BorderlessOnMonitor);
  EXPECT_EQ(system.created->monitor->info.name, "B");
  EXPECT_EQ(system.created->position()->left, 1280);
}

TEST(OpenDisplayWindow, WarnsOfAMissingMonitorAndLeavesThePointerAloneWhenAsked) {
  RecordingWindowSystem system;
  system.monitors = {{std::nullopt, 0, 0, 800, 600}};
  DisplayConfig config;
  config.monitor = 3;
  config.fullscreen = false;
  config.hideCursor = false;
  ASSERT_TRUE(open_display_window(config, system, system));
  EXPECT_EQ(system.calls,
            (Calls{"list",
                   "err pelto display: skärm 3 finns inte (1 ansluten(a)) - använder den första\n",
                   "describe 0", "out skärm: namnlös (800x600)\n", "create 0"}));
  EXPECT_EQ(system.created->fullscreen, FullscreenMode::None);
}

TEST(OpenDisplayWindow, WithoutAMonitorTheWindowGoesWhereTheSystemPutsIt) {
  for (bool unplugged : {false, true}) {
    RecordingWindowSystem system;
    if (unplugged) system.monitors = {{"A", 0, 0, 800, 600}, {"B", 800, 0, 800, 600}};
    system.unplugged = unplugged;
    ASSERT_TRUE(open_display_window(DisplayConfig{}, system, system));
    Calls expected{"list"};
    if (unplugged) expected.push_back("describe 1");
    expected.insert(
        expected.end(),
        {"out skärm: ingen hittad - fönstret hamnar där systemet vill\n", "create -", "hide"});
    EXPECT_EQ(system.calls, expected) << unplugged;
    EXPECT_EQ(system.created->fullscreen, FullscreenMode::BorderlessOnNearest);
    EXPECT_FALSE(system.created->monitor);
  }
}

TEST(OpenDisplayWindow, AFailedWindowIsTheFatalMessageAndHidesNothing) {
  RecordingWindowSystem system;
  system.monitors = {{"A", 0, 0, 800, 600}};
  system.creation_error = "CreateWindowExW: Access denied. (os error 5)";
  Result<Done> opened = open_display_window(DisplayConfig{}, system, system);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(),
            "kunde inte skapa fönstret: CreateWindowExW: Access denied. (os error 5)");
  EXPECT_EQ(system.calls.back(), "create 0");
}

}  // namespace
}  // namespace pelto
