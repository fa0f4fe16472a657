#include "display/qt/window_system_qt.h"

#include <algorithm>
#include <cmath>

#include <qpa/qplatformscreen.h>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "common/system.h"
#include "common/utf8.h"
#include "display/qt/toolkit_qt.h"

namespace pelto {

std::size_t QtWindowSystem::list_monitors() {
  // A display that could not be opened has no monitors, whatever the stand-in platform says.
  screens_ = why_no_window() ? QList<QScreen*>() : QGuiApplication::screens();
  return static_cast<std::size_t>(screens_.size());
}

std::optional<MonitorInfo> QtWindowSystem::describe_monitor(std::size_t position) {
  if (position >= static_cast<std::size_t>(screens_.size())) return std::nullopt;
  QScreen* screen = screens_.at(static_cast<qsizetype>(position));
  // A screen unplugged since it was listed is gone from Qt's list (and deleted).
  if (!QGuiApplication::screens().contains(screen)) return std::nullopt;
  MonitorInfo info;
  const QString name = screen->name();
  if (!name.isEmpty()) info.name = with_replacement_characters(name.toStdString());
  // The screen's rectangle as the window system has it, times the system's own scale (a
  // Wayland output's, say): Qt's logical rectangle, in whole logical pixels, would be a pixel off
  // at a fractional scale of Qt's.
  QRect native(screen->geometry().topLeft(), screen->geometry().size());
  qreal ratio = screen->devicePixelRatio();
  if (const QPlatformScreen* platform = screen->handle()) {
    native = platform->geometry();
    ratio = platform->devicePixelRatio();
  }
  info.left = native.left();
  info.top = native.top();
  info.width = static_cast<std::uint32_t>(std::max(0L, std::lround(native.width() * ratio)));
  info.height = static_cast<std::uint32_t>(std::max(0L, std::lround(native.height() * ratio)));
  return info;
}

Result<Done> QtWindowSystem::create_display_window(const WindowSettings& settings) {
  if (std::optional<std::string> reason = why_no_window()) return Failure{*reason};
  QScreen* screen = nullptr;
  if (settings.monitor && settings.monitor->index < static_cast<std::size_t>(screens_.size())) {
    screen = screens_.at(static_cast<qsizetype>(settings.monitor->index));
  }
  window_ = std::make_unique<DisplayWindow>(loop_);
  prepare_page_host(*window_);
  window_->show_with(settings, screen);
  return Done{};
}

void QtWindowSystem::hide_cursor() {
  if (window_) window_->hide_pointer_over_client_area();
}

Result<Done> QtWindowSystem::create_web_view(const WebViewSpec& spec, EngineFaults& faults) {
  Result<std::unique_ptr<DisplayWebView>> created = pelto::make_web_view(*window_, spec, faults);
  if (!created) return Failure{created.error()};
  web_view_ = std::move(created.value());
  return Done{};
}

void QtWindowSystem::run_event_loop() {
  const int code = QApplication::exec();
  loop_.deliver(DisplayEvent::loop_ending);
  // The page closes before its profile, which then writes out what it still holds.
  web_view_.reset();
  // Ended some other way than by the display's own handler (a quit from Qt): like a quit
  // message on Windows, with Qt's code.
  end_process(loop_.mode().exit ? loop_.mode().exit_code : code);
}

}  // namespace pelto
