// What the display does with the events of its window: it ends on a close request and reacts to
// nothing else. No key does anything, so a customer cannot reload, leave fullscreen or quit.
#pragma once

#include <cstdint>

namespace pelto {

// The events the window system reports, as far as the display tells them apart.
enum class DisplayEvent {
  close_requested,  // the close button, Close in the system menu, the window manager, any sender
  key,
  mouse,
  resize,  // also moving, minimizing and maximizing
  focus,
  scale_changed,
  files_dropped,
  loop_ending,  // the last notification, just before the process ends
  other,
};

// What the loop does after an event: wait for the next one, or end the process with the code.
struct LoopMode {
  bool exit = false;
  std::int32_t exit_code = 0;

  static LoopMode wait() { return {}; }
  static LoopMode exit_with(std::int32_t code) { return {true, code}; }
  bool operator==(const LoopMode&) const = default;
};

// The display's event handler.
void handle_event(DisplayEvent event, LoopMode& mode);

// The loop mode over the run: once it says exit, it keeps saying so, whatever the handler makes
// of events still delivered before the loop is left.
class EventLoopMode {
 public:
  void deliver(DisplayEvent event);
  const LoopMode& mode() const { return mode_; }

 private:
  LoopMode mode_;
};

}  // namespace pelto
