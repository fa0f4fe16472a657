// The window steps of start-up on Win32: monitors from EnumDisplayMonitors, the display window,
// its pointer and its message loop.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "display/win32/engine_recovery_win32.h"
#include "display/window_system.h"

namespace pelto {

class Win32WindowSystem final : public WindowSystem {
 public:
  // Declares the process DPI aware first, so that the monitors come in physical pixels.
  std::size_t list_monitors() override;
  std::optional<MonitorInfo> describe_monitor(std::size_t position) override;
  Result<Done> create_display_window(const WindowSettings& settings) override;
  void hide_cursor() override;
  Result<Done> create_web_view(const WebViewSpec& spec, EngineFaults& faults) override;
  [[noreturn]] void run_event_loop() override;

 private:
  std::vector<HMONITOR> monitors_;
  HWND window_ = nullptr;
  std::unique_ptr<EngineRecovery> recovery_;
};

}  // namespace pelto
