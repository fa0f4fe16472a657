#include "display/window/pointer_state.h"

namespace pelto {

PointerHiddenFlag& process_pointer_hidden_flag() {
  static PointerHiddenFlag flag;
  return flag;
}

void PointerState::request_hidden() {
  Result<bool> inside = system_.pointer_over_client_area();
  if (!inside) return;  // the failure is dropped: the pointer stays as it was
  hidden_requested_ = true;
  pointer_inside_ = inside.value();
  refresh();
}

bool PointerState::pointer_moved_inside() {
  const bool entered = !pointer_inside_;
  pointer_inside_ = true;
  refresh();
  return entered;
}

void PointerState::pointer_left() {
  pointer_inside_ = false;
  refresh();
}

void PointerState::refresh() {
  const bool hide = pointer_inside_ && hidden_requested_;
  if (flag_.change_to(hide)) system_.show_pointer(!hide);
}

}  // namespace pelto
