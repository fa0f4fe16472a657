#include "display/window/event_loop.h"

namespace pelto {

void handle_event(DisplayEvent event, LoopMode& mode) {
  mode = LoopMode::wait();
  if (event == DisplayEvent::close_requested) mode = LoopMode::exit_with(0);
}

void EventLoopMode::deliver(DisplayEvent event) {
  if (!mode_.exit) handle_event(event, mode_);
}

}  // namespace pelto
