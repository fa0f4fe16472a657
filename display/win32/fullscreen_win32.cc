#include "display/win32/fullscreen_win32.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include "display/win32/apartment_win32.h"

namespace pelto {

namespace {

std::optional<RECT> target_rectangle(HWND window, const std::optional<ChosenMonitor>& monitor) {
  if (monitor) {
    const MonitorInfo& info = monitor->info;
    return RECT{info.left, info.top, static_cast<LONG>(info.left + info.width),
                static_cast<LONG>(info.top + info.height)};
  }
  MONITORINFO nearest = {};
  nearest.cbSize = sizeof nearest;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &nearest)) {
    return std::nullopt;
  }
  return nearest.rcMonitor;
}

// One taskbar list per thread, kept for reuse; nothing when the shell offers none.
ITaskbarList2* taskbar_list() {
  thread_local Microsoft::WRL::ComPtr<ITaskbarList2> list;
  thread_local bool tried = false;
  if (!tried) {
    tried = true;
    // The shell's objects need COM on this thread. The window's creation enters the apartment
    // for its drop target only after this step, so the taskbar list enters it itself; the later
    // call then finds it entered.
    enter_single_threaded_apartment();
    Microsoft::WRL::ComPtr<ITaskbarList2> created;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_ALL,
                                   IID_PPV_ARGS(created.GetAddressOf()))) &&
        SUCCEEDED(created->HrInit())) {
      list = created;
    }
  }
  return list.Get();
}

}  // namespace

void enter_borderless_fullscreen(HWND window, const std::optional<ChosenMonitor>& monitor) {
  const std::optional<RECT> area = target_rectangle(window, monitor);

  SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~WS_OVERLAPPEDWINDOW);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);

  if (area) {
    SetWindowPos(window, nullptr, area->left, area->top, area->right - area->left,
                 area->bottom - area->top, SWP_ASYNCWINDOWPOS | SWP_NOZORDER);
    InvalidateRgn(window, nullptr, TRUE);
  }

  if (ITaskbarList2* list = taskbar_list()) list->MarkFullscreenWindow(window, TRUE);
}

void bring_to_foreground(HWND window) {
  if (SetForegroundWindow(window)) return;
  INPUT alt[2] = {};
  alt[0].type = INPUT_KEYBOARD;
  alt[0].ki.wVk = VK_LMENU;
  alt[1] = alt[0];
  alt[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, alt, sizeof(INPUT));
  SetForegroundWindow(window);
}

}  // namespace pelto
