// The monitors, the display window and the event loop on Qt, for the display's system.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QList>

#include "common/result.h"
#include "display/event_loop.h"
#include "display/monitor_choice.h"
#include "display/qt/display_window_qt.h"
#include "display/qt/web_view_qt.h"
#include "display/web_view_setup.h"
#include "display/window_settings.h"

class QScreen;

namespace pelto {

class QtWindows {
 public:
  // In QGuiApplication::screens() order, read once.
  std::size_t list_monitors();
  std::optional<MonitorInfo> describe_monitor(std::size_t position);
  Result<Done> create_display_window(const WindowSettings& settings,
                                     std::optional<std::size_t> monitor);
  void hide_cursor();
  Result<Done> create_web_view(const WebViewSpec& spec);
  // Runs until the window is asked to close and releases the web view; returns the exit code to
  // end the process with.
  int run_event_loop();

 private:
  QList<QScreen*> screens_;
  EventLoopMode loop_;
  std::unique_ptr<DisplayWindow> window_;
  std::unique_ptr<DisplayWebView> web_view_;
};

}  // namespace pelto
