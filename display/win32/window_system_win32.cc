#include "display/win32/window_system_win32.h"

#include "display/win32/display_window_win32.h"
#include "display/win32/dpi_win32.h"
#include "display/win32/event_loop_win32.h"
#include "display/win32/monitors_win32.h"

namespace pelto {

std::size_t Win32WindowSystem::list_monitors() {
  declare_dpi_awareness();
  monitors_ = enumerate_monitors();
  return monitors_.size();
}

std::optional<MonitorInfo> Win32WindowSystem::describe_monitor(std::size_t position) {
  if (position >= monitors_.size()) return std::nullopt;
  return read_monitor_info(monitors_[position]);
}

Result<Done> Win32WindowSystem::create_display_window(const WindowSettings& settings) {
  PELTO_ASSIGN_OR_RETURN(window_, new_display_window(settings));
  return Done{};
}

void Win32WindowSystem::hide_cursor() {
  hide_pointer_over_client_area(window_);
}

Result<Done> Win32WindowSystem::create_web_view(const WebViewSpec& spec, EngineFaults& faults) {
  recovery_ = std::make_unique<EngineRecovery>(window_, spec, faults);
  return recovery_->start();
}

void Win32WindowSystem::run_event_loop() {
  run_message_loop(window_, std::move(recovery_));
}

}  // namespace pelto
