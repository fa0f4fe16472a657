// The window steps of start-up on Qt: monitors from QGuiApplication::screens(), the display
// window, its pointer, its web view and the application's event loop.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QList>

#include "common/result.h"
#include "display/page/web_view_setup.h"
#include "display/qt/display_window_qt.h"
#include "display/qt/web_view_qt.h"
#include "display/window/event_loop.h"
#include "display/window/monitor_choice.h"
#include "display/window/window_settings.h"
#include "display/window_system.h"

class QScreen;

namespace pelto {

class QtWindowSystem final : public WindowSystem {
 public:
  // In QGuiApplication::screens() order, read once.
  std::size_t list_monitors() override;
  std::optional<MonitorInfo> describe_monitor(std::size_t position) override;
  Result<Done> create_display_window(const WindowSettings& settings) override;
  void hide_cursor() override;
  Result<Done> create_web_view(const WebViewSpec& spec, EngineFaults& faults) override;
  [[noreturn]] void run_event_loop() override;

 private:
  QList<QScreen*> screens_;
  EventLoopMode loop_;
  std::unique_ptr<DisplayWindow> window_;
  std::unique_ptr<DisplayWebView> web_view_;
};

}  // namespace pelto
