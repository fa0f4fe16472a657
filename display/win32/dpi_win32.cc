#include "display/win32/dpi_win32.h"

#include <cstdint>
#include <limits>

namespace pelto {

namespace {

// The declarations of the newer calls, as the system's own headers give them; the values of the
// awareness contexts and of PROCESS_PER_MONITOR_DPI_AWARE are fixed by the system's ABI.
using SetProcessDpiAwarenessContextCall = BOOL(WINAPI*)(HANDLE context);
using SetProcessDpiAwarenessCall = HRESULT(WINAPI*)(int awareness);
using SetProcessDPIAwareCall = BOOL(WINAPI*)();
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int type, UINT* x, UINT* y);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-4));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-3));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
constexpr UINT kDefaultDpi = 96;

template <typename Call>
Call lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  FARPROC found = GetProcAddress(module, name);
  return reinterpret_cast<Call>(reinterpret_cast<void*>(found));
}

HMODULE user32() {
  return GetModuleHandleW(L"user32.dll");
}

// shcore.dll exists from Windows 8.1 on, and only in the system folder: never from the program's
// folder or the working folder, where anyone could have put a file of that name.
HMODULE shcore() {
  static HMODULE module = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module;
}

}  // namespace

void declare_dpi_awareness() {
  if (auto set_context =
          lookup<SetProcessDpiAwarenessContextCall>(user32(), "SetProcessDpiAwarenessContext")) {
    // Version 2 came with Windows 10 1703; earlier builds of 10 refuse it with
    // ERROR_INVALID_PARAMETER but take version 1. A process that is aware already (through a
    // manifest, or by the system's own default) is refused every form, and stays as it is.
    if (set_context(kPerMonitorAwareV2) || set_context(kPerMonitorAware)) return;
  }
  if (auto set_awareness = lookup<SetProcessDpiAwarenessCall>(shcore(), "SetProcessDpiAwareness")) {
    if (SUCCEEDED(set_awareness(kProcessPerMonitorDpiAware))) return;
  }
  if (auto set_aware = lookup<SetProcessDPIAwareCall>(user32(), "SetProcessDPIAware")) {
    set_aware();
  }
}

UINT window_dpi(HWND window) {
  static const auto for_window = lookup<GetDpiForWindowCall>(user32(), "GetDpiForWindow");
  if (for_window != nullptr) {
    if (UINT dpi = for_window(window); dpi != 0) return dpi;
  }
  static const auto for_monitor = lookup<GetDpiForMonitorCall>(shcore(), "GetDpiForMonitor");
  if (for_monitor != nullptr) {
    UINT x = 0;
    UINT y = 0;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor != nullptr && SUCCEEDED(for_monitor(monitor, kEffectiveDpi, &x, &y)) && x != 0) {
      return x;
    }
  }
  return kDefaultDpi;
}

SIZE outer_size_for_client(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
  // The frame of an empty client area, added afterwards in 64 bits: the system's own sum would
  // overflow for the largest sizes a configuration can ask for.
  RECT frame = {0, 0, 0, 0};
  static const auto for_dpi =
      lookup<AdjustWindowRectExForDpiCall>(user32(), "AdjustWindowRectExForDpi");
  const BOOL no_menu = FALSE;
  if (for_dpi == nullptr || !for_dpi(&frame, style, no_menu, ex_style, dpi)) {
    // Older systems know only the system DPI, which is the window's there.
    frame = RECT{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, no_menu, ex_style);
  }
  auto side = [](LONG inner, LONG before, LONG after) {
    const std::int64_t total = std::int64_t{inner} + (after - before);
    constexpr std::int64_t largest = std::numeric_limits<LONG>::max();
    return static_cast<LONG>(total < 0 ? 0 : total > largest ? largest : total);
  };
  return SIZE{side(client.cx, frame.left, frame.right), side(client.cy, frame.top, frame.bottom)};
}

}  // namespace pelto
