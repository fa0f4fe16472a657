#include "display/win32/display_window_win32.h"

#include <shellapi.h>

#include <optional>

#include "common/system.h"
#include "common/win32/text_win32.h"
#include "display/win32/apartment_win32.h"
#include "display/win32/dpi_win32.h"
#include "display/win32/drop_target_win32.h"
#include "display/win32/fullscreen_win32.h"

namespace pelto {

namespace {

constexpr wchar_t kClassName[] = L"pelto-display";
constexpr DWORD kStyle =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPSIBLINGS;
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_ACCEPTFILES | WS_EX_WINDOWEDGE;

// Whether `point` (screen coordinates) is on the client area of `window` and nothing but the
// window itself or one of its child windows is there: the web view's windows belong to the
// browser's processes, another program's window over the display does not count.
Result<bool> over_client_area(HWND window, POINT point) {
  RECT client = {};
  POINT origin = {0, 0};
  if (!GetClientRect(window, &client)) return Failure{"GetClientRect"};
  if (!ClientToScreen(window, &origin)) return Failure{"ClientToScreen"};
  OffsetRect(&client, origin.x, origin.y);
  if (!PtInRect(&client, point)) return false;
  HWND under = WindowFromPoint(point);
  return under != nullptr && GetAncestor(under, GA_ROOT) == window;
}

Result<bool> pointer_over_client_area_of(HWND window) {
  POINT pointer = {};
  if (!GetCursorPos(&pointer)) return Failure{"GetCursorPos"};
  return over_client_area(window, pointer);
}

// Where the pointer is, for the pointer state of one window.
class WindowPointer final : public PointerSystem {
 public:
  void attach(HWND window) { window_ = window; }

  Result<bool> pointer_over_client_area() override { return pointer_over_client_area_of(window_); }

  void show_pointer(bool shown) override { ShowCursor(shown ? TRUE : FALSE); }

 private:
  HWND window_ = nullptr;
};

struct WindowState {
  WindowState() : pointer_state(pointer, process_pointer_hidden_flag()) {}

  bool fullscreen = false;
  // The client area's logical size: the configured one, then whatever the user resizes the
  // window to. A change of scale keeps it.
  double logical_width = 0;
  double logical_height = 0;
  UINT dpi = 96;
  // From when the window is complete; the sizes the display gives it itself are no user's.
  bool tracking_user_size = false;
  // Set while the window is being moved onto its monitor: a change of scale on the way keeps
  // the outer corner where it was put.
  std::optional<POINT> placing_at;
  // Events reach the program's handler only once the window is complete.
  bool events_attached = false;
  EventLoopMode events;
  WindowPointer pointer;
  PointerState pointer_state;
  // A WM_MOUSELEAVE has been asked for and not come yet.
  bool leave_tracked = false;
  // Set while the pointer is followed over the child windows too (see follow_pointer).
  HHOOK pointer_hook = nullptr;
};

WindowState* state_of(HWND window) {
  return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

SIZE windowed_outer_size(HWND window, const WindowState& state, UINT dpi) {
  const PixelSize client =
      windowed_client_size(state.logical_width, state.logical_height, dpi / 96.0);
  return outer_size_for_client(SIZE{client.width, client.height},
                               static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)),
                               static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), dpi);
}

// A windowed window keeps its logical size on a monitor of another scale; a fullscreen one
// keeps covering its monitor; a maximized one takes what the system suggests.
void follow_scale_change(HWND window, WindowState& state, UINT dpi, const RECT& suggested) {
  state.dpi = dpi;
  if (state.fullscreen) return;
  const bool tracking = state.tracking_user_size;
  state.tracking_user_size = false;
  if (IsZoomed(window) || IsIconic(window)) {
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    const SIZE outer = windowed_outer_size(window, state, dpi);
    const POINT corner = state.placing_at.value_or(POINT{suggested.left, suggested.top});
    SetWindowPos(window, nullptr, corner.x, corner.y, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  state.tracking_user_size = tracking;
}

void follow_user_size(WindowState& state, WPARAM kind, LPARAM client_size) {
  if (!state.tracking_user_size || state.fullscreen || kind != SIZE_RESTORED) return;
  const double scale = state.dpi / 96.0;
  state.logical_width = LOWORD(client_size) / scale;
  state.logical_height = HIWORD(client_size) / scale;
}

DisplayEvent event_of(UINT message) {
  switch (message) {
    case WM_CLOSE:
      return DisplayEvent::close_requested;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      return DisplayEvent::key;
    case WM_SIZE:
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED:
      return DisplayEvent::resize;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
      return DisplayEvent::focus;
    case WM_DPICHANGED:
      return DisplayEvent::scale_changed;
    case WM_DROPFILES:
      return DisplayEvent::files_dropped;
    default:
      if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return DisplayEvent::mouse;
      if (message == WM_MOUSELEAVE) return DisplayEvent::mouse;
      return DisplayEvent::other;
  }
}

// Asks for one WM_MOUSELEAVE when the pointer leaves the client area, so that it is shown again.
void track_pointer_leaving(HWND window, WindowState& state) {
  if (state.leave_tracked) return;
  TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
  state.leave_tracked = TrackMouseEvent(&track) != FALSE;
}

// A WM_MOUSELEAVE also comes when the pointer moves onto a child window, such as the web view's.
// While the pointer is followed everywhere, only where it is decides.
void pointer_left_window(HWND window, WindowState& state) {
  state.leave_tracked = false;
  if (state.pointer_hook != nullptr) {
    Result<bool> over = pointer_over_client_area_of(window);
    if (over && over.value()) return;
  }
  state.pointer_state.pointer_left();
}

// The one window whose pointer the hook follows: there is one display window per process.
HWND followed_window = nullptr;

// The web view puts windows of the browser's own processes over the whole client area, and
// mouse messages go to those, not to the display window. A low-level mouse hook is told of every
// move of the pointer, wherever it goes, on this thread while it waits for messages; it only
// looks, and passes every event on.
LRESULT CALLBACK follow_pointer(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && followed_window != nullptr) {
    WindowState* state = state_of(followed_window);
    const POINT point = reinterpret_cast<const MSLLHOOKSTRUCT*>(data)->pt;
    if (Result<bool> over = over_client_area(followed_window, point); state != nullptr && over) {
      if (over.value()) {
        state->pointer_state.pointer_moved_inside();
      } else {
        state->pointer_state.pointer_left();
      }
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

void deliver(HWND window, WindowState& state, UINT message) {
  if (!state.events_attached) return;
  const bool exiting_before = state.events.mode().exit;
  state.events.deliver(event_of(message));
  // A close request sent from another thread or process is handled inside GetMessageW, which
  // then goes on waiting for a posted message: post one, so that the loop sees the exit now.
  if (!exiting_before && state.events.mode().exit) PostMessageW(window, WM_NULL, 0, 0);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* created_state = static_cast<WindowState*>(created->lpCreateParams);
    created_state->pointer.attach(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created_state));
  }
  WindowState* state = state_of(window);
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  deliver(window, *state, message);
  switch (message) {
    case WM_CLOSE:
      // Only reported: the window itself stays until the process ends.
      return 0;
    case WM_MOUSEMOVE:
      state->pointer_state.pointer_moved_inside();
      track_pointer_leaving(window, *state);
      return 0;
    case WM_MOUSELEAVE:
      pointer_left_window(window, *state);
      return 0;
    case WM_SETCURSOR:
      // Over this window's own client area only: a child window (the web view's) asks its
      // parent first, and would otherwise lose the pointer shapes of its own.
      if (reinterpret_cast<HWND>(wparam) == window && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_DPICHANGED:
      if (lparam != 0) {
        follow_scale_change(window, *state, LOWORD(wparam), *reinterpret_cast<RECT*>(lparam));
      }
      return 0;
    case WM_SIZE:
      follow_user_size(*state, wparam, lparam);
      break;
    case WM_DROPFILES:
      ignore_dropped_files(reinterpret_cast<HDROP>(wparam));
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

Result<Done> register_window_class(HINSTANCE instance) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  // No icon of the program's own; the pointer is set on WM_SETCURSOR.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return Failure{"RegisterClassExW: " + system_error_text(GetLastError())};
  }
  return Done{};
}

}  // namespace

Result<HWND> new_display_window(const WindowSettings& settings) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  PELTO_RETURN_IF_ERROR(register_window_class(instance));
  auto* state = new WindowState;
  state->fullscreen = settings.fullscreen != FullscreenMode::None;
  state->logical_width = settings.inner_width;
  state->logical_height = settings.inner_height;

  // 1. Hidden, decorated, where the system puts new windows.
  HWND window = CreateWindowExW(kExStyle, kClassName, to_wide(settings.title).c_str(), kStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                nullptr, instance, state);
  if (window == nullptr) {
    const DWORD error = GetLastError();
    delete state;
    return Failure{"CreateWindowExW: " + system_error_text(error)};
  }

  // 2. The scale of the monitor the window was put on.
  state->dpi = window_dpi(window);

  // 3. Fullscreen over the monitor, or the logical size at this scale.
  if (state->fullscreen) {
    enter_borderless_fullscreen(window, settings.monitor);
    bring_to_foreground(window);
  } else {
    const SIZE outer = windowed_outer_size(window, *state, state->dpi);
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  ShowWindow(window, SW_SHOW);

  // 4. Onto the chosen monitor's corner; a change of scale on the way keeps the logical size.
  if (const std::optional<WindowPosition> corner = settings.position()) {
    state->placing_at = POINT{corner->left, corner->top};
    SetWindowPos(window, nullptr, corner->left, corner->top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    state->placing_at.reset();
  }

  // 5. The web view comes into this same apartment later.
  enter_single_threaded_apartment();
  register_drop_target(window);

  state->tracking_user_size = true;
  state->events_attached = true;
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  return window;
}

void hide_pointer_over_client_area(HWND window) {
  WindowState* state = state_of(window);
  if (state == nullptr) return;
  state->pointer_state.request_hidden();
  if (!state->pointer_state.hidden_requested()) return;
  // Already inside: WM_MOUSELEAVE must come when it goes, or it would stay hidden elsewhere.
  // Should the window not be under the pointer after all, the leave is posted at once.
  if (state->pointer_state.pointer_inside()) track_pointer_leaving(window, *state);
}

void follow_pointer_over_child_windows(HWND window) {
  WindowState* state = state_of(window);
  if (state == nullptr || !state->pointer_state.hidden_requested() ||
      state->pointer_hook != nullptr) {
    return;
  }
  // Without the hook the pointer is still hidden over the window's own client area.
  followed_window = window;
  state->pointer_hook =
      SetWindowsHookExW(WH_MOUSE_LL, follow_pointer, GetModuleHandleW(nullptr), 0);
}

LoopMode window_loop_mode(HWND window) {
  const WindowState* state = state_of(window);
  return state != nullptr ? state->events.mode() : LoopMode::wait();
}

void notify_loop_ending(HWND window) {
  WindowState* state = state_of(window);
  if (state == nullptr) return;
  state->events.deliver(DisplayEvent::loop_ending);
  if (state->pointer_hook != nullptr) UnhookWindowsHookEx(state->pointer_hook);
  state->pointer_hook = nullptr;
}

}  // namespace pelto
