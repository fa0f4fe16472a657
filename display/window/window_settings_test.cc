#include "display/window/window_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelto {
namespace {

DisplayConfig config_of(bool fullscreen, std::uint32_t width, std::uint32_t height) {
  DisplayConfig config;
  config.fullscreen = fullscreen;
  config.width = width;
  config.height = height;
  return config;
}

TEST(WindowSettings, FullscreenCoversTheChosenMonitorOrTheNearest) {
  const ChosenMonitor monitor{2, {"B", -1280, 200, 1920, 1080}};
  const WindowSettings on_monitor = window_settings(config_of(true, 800, 600), monitor);
  EXPECT_EQ(on_monitor.title, "pelto");
  EXPECT_EQ(on_monitor.fullscreen, FullscreenMode::BorderlessOnMonitor);
  EXPECT_FALSE(on_monitor.decorations());
  ASSERT_TRUE(on_monitor.position());
  EXPECT_EQ(on_monitor.position()->left, -1280);
  EXPECT_EQ(on_monitor.position()->top, 200);
  ASSERT_TRUE(on_monitor.monitor);
  EXPECT_EQ(on_monitor.monitor->index, 2u);
  EXPECT_EQ(on_monitor.monitor->info.width, 1920u);

  const WindowSettings nearest = window_settings(config_of(true, 800, 600), std::nullopt);
  EXPECT_EQ(nearest.fullscreen, FullscreenMode::BorderlessOnNearest);
  EXPECT_FALSE(nearest.decorations());
  EXPECT_FALSE(nearest.position());
  EXPECT_FALSE(nearest.monitor);
}

TEST(WindowSettings, WindowedKeepsTheLogicalSizeAndTheMonitorCorner) {
  const WindowSettings placed = window_settings(
      config_of(false, 800, 600), ChosenMonitor{0, {std::nullopt, 1920, 0, 1280, 1024}});
  EXPECT_EQ(placed.fullscreen, FullscreenMode::None);
  EXPECT_TRUE(placed.decorations());
  EXPECT_EQ(placed.inner_width, 800.0);
  EXPECT_EQ(placed.inner_height, 600.0);
  ASSERT_TRUE(placed.position());
  EXPECT_EQ(placed.position()->left, 1920);
  EXPECT_EQ(placed.position()->top, 0);

  const WindowSettings unplaced = window_settings(config_of(false, 4294967295u, 0), std::nullopt);
  EXPECT_EQ(unplaced.fullscreen, FullscreenMode::None);
  EXPECT_TRUE(unplaced.decorations());
  EXPECT_FALSE(unplaced.position());
  EXPECT_EQ(unplaced.inner_width, 4294967295.0);
  EXPECT_EQ(unplaced.inner_height, 0.0);
}

TEST(WindowedClientSize, ScalesRoundsAndStaysWithinWhatAWindowTakes) {
  struct Case {
    double width, height, scale;
    std::int32_t pixel_width, pixel_height;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {800, 600, 1.0, 800, 600},
      {800, 600, 1.5, 1200, 900},
      {1280, 800, 1.25, 1600, 1000},
      // 120 DPI: 1.25; 144 DPI: 1.5; 168 DPI: 1.75, with halves rounded up.
      {1, 3, 1.5, 2, 5},
      {3, 5, 1.75, 5, 9},
      {0, 0, 2.0, 0, 0},
      {4294967295.0, 4294967295.0, 1.0, 2147483647, 2147483647},
      {2147483647.0, 1, 1.0, 2147483647, 1},
      {800, 600, nan, 0, 0},
      {800, 600, -1.0, 0, 0},
  };
  for (const Case& c : cases) {
    const PixelSize size = windowed_client_size(c.width, c.height, c.scale);
    EXPECT_EQ(size.width, c.pixel_width) << c.width << "x" << c.height << " at " << c.scale;
    EXPECT_EQ(size.height, c.pixel_height) << c.width << "x" << c.height << " at " << c.scale;
  }
}

}  // namespace
}  // namespace pelto
