#include "display/window/window_settings.h"

#include <cmath>
#include <limits>

namespace pelto {

WindowSettings window_settings(const DisplayConfig& config,
                               const std::optional<ChosenMonitor>& chosen) {
  WindowSettings settings;
  settings.inner_width = static_cast<double>(config.width);
  settings.inner_height = static_cast<double>(config.height);
  settings.monitor = chosen;
  if (config.fullscreen) {
    settings.fullscreen =
        chosen ? FullscreenMode::BorderlessOnMonitor : FullscreenMode::BorderlessOnNearest;
  }
  return settings;
}

std::optional<WindowPosition> WindowSettings::position() const {
  if (!monitor) return std::nullopt;
  return WindowPosition{monitor->info.left, monitor->info.top};
}

namespace {

std::int32_t scaled_side(double logical, double scale) {
  const double pixels = std::round(logical * scale);
  // NaN (a broken scale factor) and negatives give an empty side rather than undefined casts.
  if (!(pixels > 0)) return 0;
  constexpr double largest = std::numeric_limits<std::int32_t>::max();
  if (pixels >= largest) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(pixels);
}

}  // namespace

PixelSize windowed_client_size(double width, double height, double scale) {
  return PixelSize{scaled_side(width, scale), scaled_side(height, scale)};
}

}  // namespace pelto
