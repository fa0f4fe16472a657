// Keeps the display's state file (display_state.h) in the web view data folder, for pelto-status:
// written at start, when the customer page becomes shown or stops being shown, and when the
// reason it is not shown changes; never else, so that a display that runs well costs nothing.
#pragma once

#include <cstdint>
#include <string>

#include "display/display_system.h"
#include "display/state/display_state.h"

namespace pelto {

// The fault of a display that has not yet shown its page.
inline constexpr const char* kStartingFault = "startar - kundsidan har ännu inte visats";

// The warning, once a run, when the state cannot be written; the display runs on without it.
std::string state_not_written_warning(const std::string& why);

class DisplayStateKeeper final {
 public:
  // Writes the state of a display that starts now.
  DisplayStateKeeper(std::string path, DisplaySystem& system);

  // The customer page became shown, or is not shown for `why` (the display log's words).
  void page_status(bool shown, const std::string& why);

 private:
  void write();

  std::string path_;
  DisplaySystem& system_;
  DisplayState state_;
  bool warned_ = false;
};

}  // namespace pelto
