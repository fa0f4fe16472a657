// The display's settings, read once from display.json. Every key is optional; the defaults
// below make a till run without any file at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace pelto {

// Field order matters: the file may also give the values as an array in this order.
struct DisplayConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8090;
  std::string path = "/customer";
  std::optional<std::uint64_t> monitor;  // not set: the second monitor when there are several
  bool fullscreen = true;
  std::uint32_t width = 1280;
  std::uint32_t height = 800;
  float scale = 1.0f;
  std::string panel;
  bool hideCursor = true;
  std::uint64_t retrySeconds = 3;
};

// The record that `text` (the whole content of display.json) describes, or the fault as
// "{} at line {} column {}". Nothing of a faulty text is taken.
Result<DisplayConfig> parse_display_config(std::string_view text);

}  // namespace pelto
