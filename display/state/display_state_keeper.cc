#include "display/state/display_state_keeper.h"

#include <utility>

namespace pelto {

std::string state_not_written_warning(const std::string& why) {
  return "pelto display: tillståndet kan inte skrivas: " + why + "\n";
}

DisplayStateKeeper::DisplayStateKeeper(std::string path, DisplaySystem& system)
    : path_(std::move(path)), system_(system) {
  const std::int64_t now = system_.unix_time();
  state_ = DisplayState{system_.process_id(), now, false, now, kStartingFault};
  write();
}

void DisplayStateKeeper::page_status(bool shown, const std::string& why) {
  const std::string fault = shown ? "" : why;
  if (shown == state_.page_shown && fault == state_.fault) return;
  if (shown != state_.page_shown) state_.since = system_.unix_time();
  state_.page_shown = shown;
  state_.fault = fault;
  write();
}

void DisplayStateKeeper::write() {
  Result<Done> written = system_.replace_file_content(path_, display_state_text(state_));
  // Once: a folder that takes no file refuses every write alike.
  if (!written && !warned_) {
    warned_ = true;
    system_.write_standard_error(state_not_written_warning(written.error()));
  }
}

}  // namespace pelto
