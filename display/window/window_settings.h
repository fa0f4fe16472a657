// The attributes the display window is created with, decided once for both platforms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/config/display_config.h"
#include "display/window/monitor_choice.h"

namespace pelto {

// There is no exclusive fullscreen anywhere: the display mode is never changed.
enum class FullscreenMode {
  None,                 // windowed, with caption and frame
  BorderlessOnMonitor,  // covering the whole chosen monitor
  BorderlessOnNearest,  // no monitor was listed: covering the one the system puts the window on
};

struct WindowPosition {
  std::int32_t left = 0;
  std::int32_t top = 0;
};

struct WindowSettings {
  std::string title = "pelto";
  // Logical size of the client area; applied in windowed mode only.
  double inner_width = 0;
  double inner_height = 0;
  FullscreenMode fullscreen = FullscreenMode::None;
  // The chosen monitor, which BorderlessOnMonitor covers; nothing when none was listed.
  std::optional<ChosenMonitor> monitor;

  // The chosen monitor's top-left corner, in windowed mode too; nothing without a monitor.
  std::optional<WindowPosition> position() const;
  // Caption and frame when windowed, none in fullscreen.
  bool decorations() const { return fullscreen == FullscreenMode::None; }
};

WindowSettings window_settings(const DisplayConfig& config,
                               const std::optional<ChosenMonitor>& chosen);

struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The windowed client area in physical pixels at scale factor `scale` (DPI / 96): each side
// rounded to the nearest pixel, halves away from zero, and held within what a window system
// takes (0 to the largest 32-bit signed value), whatever the configuration asks for.
PixelSize windowed_client_size(double width, double height, double scale);

}  // namespace pelto
