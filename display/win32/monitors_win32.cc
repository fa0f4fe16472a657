#include "display/win32/monitors_win32.h"

#include <cstdint>
#include <cwchar>
#include <string_view>

#include "common/win32/text_win32.h"

namespace pelto {

namespace {

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(monitor);
  return TRUE;
}

// A side of the rectangle; an inverted one, which no system should report, is empty.
std::uint32_t extent(LONG from, LONG to) {
  const std::int64_t length = std::int64_t{to} - from;
  return length > 0 ? static_cast<std::uint32_t>(length) : 0;
}

}  // namespace

std::vector<HMONITOR> enumerate_monitors() {
  std::vector<HMONITOR> monitors;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::optional<MonitorInfo> read_monitor_info(HMONITOR monitor) {
  MONITORINFOEXW system_info = {};
  system_info.cbSize = sizeof system_info;
  if (!GetMonitorInfoW(monitor, &system_info)) return std::nullopt;
  MonitorInfo info;
  // Up to the terminating zero, and never past the array should the system leave none.
  const std::wstring_view device(system_info.szDevice,
                                 wcsnlen(system_info.szDevice, std::size(system_info.szDevice)));
  if (!device.empty()) info.name = to_utf8(device);
  const RECT& area = system_info.rcMonitor;
  info.left = area.left;
  info.top = area.top;
  info.width = extent(area.left, area.right);
  info.height = extent(area.top, area.bottom);
  return info;
}

}  // namespace pelto
