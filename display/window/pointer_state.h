// Hiding the mouse pointer over the display window's client area, and only there.
//
// The system keeps a display counter for the pointer (ShowCursor on Windows): every hide must be
// matched by exactly one show, or the pointer stays hidden over other programs too. So each
// direction is applied at most once in a row, recorded in one process-wide flag.
#pragma once

#include <atomic>

#include "common/result.h"

namespace pelto {

// What the pointer state needs from the window system, for the one display window.
class PointerSystem {
 public:
  virtual ~PointerSystem() = default;
  // Whether the pointer is over the window's client area right now, or why that cannot be told.
  virtual Result<bool> pointer_over_client_area() = 0;
  // Hides (false) or shows (true) the pointer over the window.
  virtual void show_pointer(bool shown) = 0;
};

// Whether this program has currently hidden the pointer.
class PointerHiddenFlag {
 public:
  // Sets the flag to `hidden`; true when it was not so already.
  bool change_to(bool hidden) { return hidden_.exchange(hidden) != hidden; }
  bool hidden() const { return hidden_.load(); }

 private:
  std::atomic<bool> hidden_{false};
};

// The one flag of the process.
PointerHiddenFlag& process_pointer_hidden_flag();

// The per-window state, driven by the window's mouse events on the UI thread.
class PointerState {
 public:
  PointerState(PointerSystem& system, PointerHiddenFlag& flag) : system_(system), flag_(flag) {}

  // Asks for the pointer to be hidden over the window from now on, hiding it at once when it is
  // already there. When the window system cannot tell where the pointer is, the state stays as
  // it was and nothing changes: the pointer is never hidden on a guess.
  void request_hidden();

  // The pointer moved over the client area. Returns true when it was not inside before, so that
  // the platform asks to be told when it leaves.
  bool pointer_moved_inside();

  // The pointer left the client area: it is shown again.
  void pointer_left();

  bool hidden_requested() const { return hidden_requested_; }
  bool pointer_inside() const { return pointer_inside_; }

 private:
  // Hidden while inside with hiding requested, shown in every other case.
  void refresh();

  PointerSystem& system_;
  PointerHiddenFlag& flag_;
  bool hidden_requested_ = false;
  bool pointer_inside_ = false;
};

}  // namespace pelto
