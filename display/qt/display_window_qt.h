// The display window on Qt: one top-level widget that ends the run on a close request, hides
// the pointer over itself when asked and reacts to nothing else.
#pragma once

#include <QWidget>

#include "display/window/event_loop.h"
#include "display/window/pointer_state.h"
#include "display/window/window_settings.h"

class QScreen;

namespace pelto {

class DisplayWindow final : public QWidget, private PointerSystem {
 public:
  explicit DisplayWindow(EventLoopMode& loop);

  // Places and shows the window: borderless over the whole screen, or windowed at the logical
  // size with its outer corner on the screen's corner. `screen` is nothing without a monitor.
  void show_with(const WindowSettings& settings, QScreen* screen);

  void hide_pointer_over_client_area() { pointer_state_.request_hidden(); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  Result<bool> pointer_over_client_area() override;
  void show_pointer(bool shown) override;

  EventLoopMode& loop_;
  PointerState pointer_state_;
  bool activation_asked_ = false;
};

}  // namespace pelto
