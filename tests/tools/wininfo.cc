// Windows-only window inspector of the black-box tests: finds the display's window by its title
// and reports what the system knows of it, or sends it a message.
//
//   pelto-wininfo describe [TITLE]   one JSON object: class, styles, rectangles, owner, ...
//   pelto-wininfo send-close [TITLE] WM_CLOSE sent (SendMessage) from this other process
//   pelto-wininfo post-close [TITLE] WM_CLOSE posted to the window
//   pelto-wininfo post-quit [TITLE]  WM_QUIT posted to the window's thread
//   pelto-wininfo minimize [TITLE]   minimised, restore [TITLE] restored (ShowWindowAsync)
//   pelto-wininfo refocus [TITLE]    a window of this tool activated, then the window again
//   pelto-wininfo press-ok TITLE     OK pressed in the message box of that caption
//   pelto-wininfo box-text TITLE     the text of the message box of that caption, in UTF-8
//   pelto-wininfo monitors           the monitors as this process sees them, in JSON
//   pelto-wininfo cursor             whether the pointer shows, and where it is, in JSON
//   pelto-wininfo resize-client TITLE W H
//                                    the window resized (as by the user) to a client area of W x H
//   pelto-wininfo drop-file PATH [ALLOWED]
//                                    PATH dragged with OLE and dropped where the pointer is, the
//                                    source allowing the DROPEFFECT bits ALLOWED (default: copy,
//                                    move and link); prints the effect the target chose
//   pelto-wininfo dpi-changed TITLE DPI LEFT TOP RIGHT BOTTOM
//                                    WM_DPICHANGED as the system sends it, with the suggested
//                                    rectangle in the window's own process
//   pelto-wininfo send TITLE MESSAGE the message (a number) sent with no parameters
//   pelto-wininfo backdrop           a window of this tool over the whole screen, under the
//                                    windows made after it, until it is closed (post-close
//                                    pelto-backdrop): a desktop under the pointer, which tells
//                                    the system of its moves wherever it is
//   pelto-wininfo window-at X Y      the window at that point of the screen and its top-level
//                                    window, with the threads they belong to, in JSON
//
// TITLE defaults to "pelto". Exit code 0 when done, 3 when no such window exists, 125 on misuse.
// The tool declares itself per-monitor DPI aware, so its figures are physical pixels like the
// display's own.
#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string narrow(const wchar_t* text) {
  std::string out;
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return out;
  out.resize(static_cast<size_t>(n - 1));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// JSON string; the texts here are class names and device names, but quote them properly anyway.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string rect_json(const RECT& r) {
  char text[128];
  std::snprintf(text, sizeof text, "{\"left\": %ld, \"top\": %ld, \"right\": %ld, \"bottom\": %ld}",
                r.left, r.top, r.right, r.bottom);
  return text;
}

void declare_dpi_aware() {
  using Call = BOOL(WINAPI*)(HANDLE);
  auto set = reinterpret_cast<Call>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (set != nullptr && (set(reinterpret_cast<HANDLE>(-4)) || set(reinterpret_cast<HANDLE>(-3)))) {
    return;
  }
  SetProcessDPIAware();
}

int describe(HWND window) {
  wchar_t class_name[256] = L"";
  GetClassNameW(window, class_name, 256);
  RECT outer = {};
  GetWindowRect(window, &outer);
  RECT client = {};
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  const auto small_icon = SendMessageW(window, WM_GETICON, ICON_SMALL, 0);
  const auto big_icon = SendMessageW(window, WM_GETICON, ICON_BIG, 0);
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  std::printf(
      "{\"class\": %s, \"title\": %s, \"style\": %lu, \"ex_style\": %lu, \"window\": %s, "
      "\"client\": %s, \"client_origin\": [%ld, %ld], \"monitor\": %s, \"owner\": %llu, "
      "\"parent\": %llu, \"visible\": %s, \"foreground\": %s, \"zoomed\": %s, \"iconic\": %s, "
      "\"window_icon\": %s, \"class_icon\": %s, \"process\": %lu, \"thread\": %lu}\n",
      quoted(narrow(class_name)).c_str(), quoted(narrow(title)).c_str(),
      static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)), rect_json(outer).c_str(),
      rect_json(client).c_str(), origin.x, origin.y, rect_json(monitor.rcMonitor).c_str(),
      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(GetWindow(window, GW_OWNER))),
      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(GetParent(window))),
      IsWindowVisible(window) ? "true" : "false",
      GetForegroundWindow() == window ? "true" : "false", IsZoomed(window) ? "true" : "false",
      IsIconic(window) ? "true" : "false", small_icon || big_icon ? "true" : "false",
      GetClassLongPtrW(window, GCLP_HICON) || GetClassLongPtrW(window, GCLP_HICONSM) ? "true"
                                                                                     : "false",
      process, thread);
  return 0;
}

BOOL CALLBACK print_monitor(HMONITOR handle, HDC, LPRECT, LPARAM first) {
  MONITORINFOEXW info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoW(handle, &info);
  bool& is_first = *reinterpret_cast<bool*>(first);
  std::printf("%s{\"name\": %s, \"rect\": %s}", is_first ? "" : ", ",
              quoted(narrow(info.szDevice)).c_str(), rect_json(info.rcMonitor).c_str());
  is_first = false;
  return TRUE;
}

// A file being dragged: one CF_HDROP, offered for copying or moving.
class FileData final : public IDataObject {
 public:
  explicit FileData(std::wstring path) : path_(std::move(path)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // on the stack

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    // DROPFILES, then the path and a second terminating zero.
    const SIZE_T bytes = sizeof(DROPFILES) + (path_.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    if (memory == nullptr) return E_OUTOFMEMORY;
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::wmemcpy(reinterpret_cast<wchar_t*>(drop + 1), path_.c_str(), path_.size());
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return format != nullptr && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL)
               ? S_OK
               : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC files = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &files, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  std::wstring path_;
  ULONG references_ = 1;
};

// Drops at once, where the pointer is: no button needs to be held.
class DropAtOnce final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropSource)) {
      *object = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
    return escape ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

int drop_file(const wchar_t* path, DWORD allowed) {
  if (FAILED(OleInitialize(nullptr))) return 4;
  FileData data(path);
  DropAtOnce source;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result = DoDragDrop(&data, &source, allowed, &effect);
  std::printf("{\"result\": %ld, \"effect\": %lu}\n", static_cast<long>(result), effect);
  return 0;
}

// Takes the activation away from `window` to a window of this tool, and gives it back.
int refocus(HWND window) {
  WNDCLASSW type = {};
  type.lpfnWndProc = DefWindowProcW;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"PeltoWininfo";
  RegisterClassW(&type);
  HWND other = CreateWindowExW(0, L"PeltoWininfo", L"pelto-wininfo", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                               100, nullptr, nullptr, type.hInstance, nullptr);
  if (other == nullptr) return 4;
  ShowWindow(other, SW_SHOW);
  SetForegroundWindow(other);
  for (int i = 0; i < 20; ++i) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
  const bool back = SetForegroundWindow(window);
  DestroyWindow(other);
  return back ? 0 : 4;
}

LRESULT CALLBACK backdrop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

int backdrop() {
  WNDCLASSW type = {};
  type.lpfnWndProc = backdrop_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
  type.lpszClassName = L"PeltoBackdrop";
  RegisterClassW(&type);
  HWND window =
      CreateWindowExW(WS_EX_NOACTIVATE, type.lpszClassName, L"pelto-backdrop", WS_POPUP,
                      GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                      nullptr, nullptr, type.hInstance, nullptr);
  if (window == nullptr) return 4;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace

// MinGW's headers do not declare the entry point of a -municode program.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  declare_dpi_aware();
  if (argc < 2) {
    std::fprintf(stderr, "pelto-wininfo: no command given\n");
    return 125;
  }
  const std::wstring command = argv[1];
  if (command == L"cursor") {
    CURSORINFO cursor = {};
    cursor.cbSize = sizeof cursor;
    if (!GetCursorInfo(&cursor)) return 4;
    std::printf("{\"showing\": %s, \"position\": [%ld, %ld]}\n",
                cursor.flags & CURSOR_SHOWING ? "true" : "false", cursor.ptScreenPos.x,
                cursor.ptScreenPos.y);
    return 0;
  }
  if (command == L"drop-file" && argc > 2) {
    const DWORD every = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    return drop_file(argv[2], argc > 3 ? static_cast<DWORD>(_wtoi(argv[3])) : every);
  }
  if (command == L"monitors") {
    bool first = true;
    std::printf("[");
    EnumDisplayMonitors(nullptr, nullptr, print_monitor, reinterpret_cast<LPARAM>(&first));
    std::printf("]\n");
    return 0;
  }
  if (command == L"backdrop") return backdrop();
  if (command == L"window-at" && argc > 3) {
    HWND window = WindowFromPoint(POINT{_wtoi(argv[2]), _wtoi(argv[3])});
    if (window == nullptr) return 3;
    HWND root = GetAncestor(window, GA_ROOT);
    wchar_t class_name[256] = L"", root_title[256] = L"";
    GetClassNameW(window, class_name, 256);
    GetWindowTextW(root, root_title, 256);
    std::printf("{\"class\": %s, \"thread\": %lu, \"root_title\": %s, \"root_thread\": %lu}\n",
                quoted(narrow(class_name)).c_str(), GetWindowThreadProcessId(window, nullptr),
                quoted(narrow(root_title)).c_str(), GetWindowThreadProcessId(root, nullptr));
    return 0;
  }
  const wchar_t* title = argc > 2 ? argv[2] : L"pelto";
  if (command == L"press-ok") {
    // By the dialog class as well: window titles are compared without regard to case.
    HWND box = FindWindowW(L"#32770", title);
    if (box == nullptr) return 3;
    return PostMessageW(box, WM_COMMAND, IDOK, 0) ? 0 : 4;
  }
  if (command == L"box-text") {
    HWND box = FindWindowW(L"#32770", title);
    if (box == nullptr) return 3;
    // The box's message is the static control of the dialog whose identifier is 0xFFFF.
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    std::fputs(narrow(text).c_str(), stdout);
    return 0;
  }
  HWND window = FindWindowW(nullptr, title);
  if (window == nullptr) return 3;
  if (command == L"describe") return describe(window);
  if (command == L"send-close") {
    DWORD_PTR answer = 0;
    // Bounded: a display that stopped answering must fail the test, not hang it.
    if (!SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 30000, &answer)) return 4;
    return 0;
  }
  if (command == L"resize-client" && argc > 4) {
    RECT outer = {0, 0, _wtoi(argv[3]), _wtoi(argv[4])};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
    return SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 4;
  }
  if (command == L"dpi-changed" && argc > 7) {
    // The message carries a pointer, which the system does not carry over into another process:
    // the rectangle is put into the window's process first.
    const UINT dpi = static_cast<UINT>(_wtoi(argv[3]));
    const RECT suggested = {_wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]), _wtoi(argv[7])};
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process_id);
    if (process == nullptr) return 4;
    void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    DWORD_PTR answer = 0;
    const bool sent =
        remote != nullptr &&
        WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr) &&
        SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                            reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 30000, &answer);
    if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return sent ? 0 : 4;
  }
  if (command == L"send" && argc > 3) {
    DWORD_PTR answer = 0;
    const UINT message = static_cast<UINT>(_wtoi(argv[3]));
    return SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, 30000, &answer) ? 0 : 4;
  }
  if (command == L"post-close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 4;
  if (command == L"post-quit") {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return PostThreadMessageW(thread, WM_QUIT, 0, 0) ? 0 : 4;
  }
  if (command == L"minimize") return ShowWindowAsync(window, SW_MINIMIZE) ? 0 : 4;
  if (command == L"restore") return ShowWindowAsync(window, SW_RESTORE) ? 0 : 4;
  if (command == L"refocus") return refocus(window);
  std::fprintf(stderr, "pelto-wininfo: unknown command\n");
  return 125;
}
