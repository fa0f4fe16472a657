#include "display/win32/win32_display_system.h"

#include <windows.h>

#include "common/win32/text_win32.h"

namespace pelto {

void Win32DisplaySystem::show_error_box(const std::string& text) {
  // Without an interactive desktop the call fails at once, which is all there is to do then.
  MessageBoxW(nullptr, to_wide(text).c_str(), L"PELTO", MB_OK | MB_ICONERROR);
}

}  // namespace pelto
