#include "display/win32/display_system_win32.h"

#include <windows.h>

#include "common/win32/text_win32.h"

namespace pelto {

namespace {

// Whether the process's window station is the one a user sees. A service's children (session 0,
// a task run whether or not anyone is logged on) get one that is not: a box there is created
// all the same, and waits for a click that can never come, so that whoever supervises the
// display never sees it end.
bool window_station_is_visible() {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  // A station that cannot be asked is taken as visible: a box too many is better than none where
  // someone could have read it.
  if (station == nullptr ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    return true;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

void Win32DisplaySystem::show_error_box(const std::string& text) {
  if (!window_station_is_visible()) return;
  // Without an interactive desktop the call fails at once, which is all there is to do then.
  MessageBoxW(nullptr, to_wide(text).c_str(), L"PELTO", MB_OK | MB_ICONERROR);
}

}  // namespace pelto
