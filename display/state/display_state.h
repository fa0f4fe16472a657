// What a running display tells whoever asks how it is (pelto-status display): its process, since
// when it runs, and whether the customer page is shown now or why not. Kept in the web view data
// folder, beside the lock that proves the display runs: the state alone proves nothing, as a
// display that was killed leaves its last state behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/path.h"
#include "common/result.h"

namespace pelto {

struct DisplayState {
  std::int64_t pid = 0;      // the display's process id
  std::int64_t started = 0;  // Unix time, seconds: when this display started
  bool page_shown = false;   // the customer page is shown now
  std::int64_t since = 0;    // Unix time, seconds: when page_shown took its present value
  std::string fault;         // while not shown: why, in the display log's words; empty when shown
};

// One JSON object on one line: {"pid":..,"started":..,"page_shown":..,"since":..,"fault":".."}.
std::string display_state_text(const DisplayState& state);

// The state from its text; anything but such an object (a key missing, unknown or of the wrong
// kind, a negative time, broken JSON) is refused with why.
Result<DisplayState> parse_display_state(std::string_view text);

// "display.state" in the web view data folder.
std::string display_state_path(const std::string& web_view_data_folder, PathStyle style);

}  // namespace pelto
