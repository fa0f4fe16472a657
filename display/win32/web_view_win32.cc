#include "display/win32/web_view_win32.h"

#include <commctrl.h>
#include <objbase.h>

#include "common/system.h"
#include "common/win32/text_win32.h"
#include "display/win32/apartment_win32.h"
#include "display/win32/completion_handler.h"
#include "display/win32/environment_options.h"
#include "display/win32/page_containment_win32.h"
#include "display/win32/webview2_call.h"

namespace pelto {

namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kTargetCompatibleBrowserVersion[] = L"119.0.2151.40";
constexpr UINT_PTR kSubclassId = 1;

// The browser features that do not belong on a customer screen (the Office viewer, the PDF
// viewer's extras, SmartScreen's checks of the till's own pages), and media that may start
// without anyone touching the screen.
std::wstring additional_browser_arguments() {
  std::wstring arguments = L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
  arguments += L" --autoplay-policy=no-user-gesture-required";
  return arguments;
}

// The locale name of the user's interface language, empty when the system cannot name it.
std::wstring user_interface_language() {
  wchar_t name[32] = {};
  if (LCIDToLocaleName(GetUserDefaultUILanguage(), name, 32, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) {
    return std::wstring();
  }
  return name;
}

// Blocks until the runtime has called the handler, dispatching every message of the thread,
// the display window's included: the handlers run from this dispatching.
template <typename Handler>
Result<Done> wait_for(const Handler* handler, const char* call) {
  while (!handler->done()) {
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return Failure{std::string("WM_QUIT kom under väntan på ") + call};
    if (got == -1) {
      return Failure{std::string("GetMessageW misslyckades under väntan på ") + call + ": " +
                     system_error_text(GetLastError())};
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (FAILED(handler->error())) return webview2_error(call, handler->error());
  return Done{};
}

// Keeps the web view on the whole client area and the keyboard focus in the page. Holds its
// own controller reference, given up when the window goes or the web view is released.
LRESULT CALLBACK follow_display_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR data) {
  const ComPtr<ICoreWebView2Controller>& controller =
      reinterpret_cast<DisplayWebView::SubclassReference*>(data)->controller;
  if (!controller) return DefSubclassProc(window, message, wparam, lparam);
  switch (message) {
    case WM_SIZE:
      // A minimised window has no client area worth following; the bounds stay for the restore.
      if (wparam != SIZE_MINIMIZED) {
        RECT client;
        if (GetClientRect(window, &client)) {
          controller->put_Bounds(
              RECT{0, 0, client.right - client.left, client.bottom - client.top});
        }
      }
      break;
    case WM_SETFOCUS:
    case WM_ENTERSIZEMOVE:
      controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      break;
    case WM_WINDOWPOSCHANGED:
      controller->NotifyParentWindowPositionChanged();
      break;
    case WM_DESTROY:
      RemoveWindowSubclass(window, follow_display_window, id);
      // The web view owns the holder; only the reference goes here.
      reinterpret_cast<DisplayWebView::SubclassReference*>(data)->controller.Reset();
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

DisplayWebView::DisplayWebView(HWND window, ComPtr<ICoreWebView2Environment> environment,
                               ComPtr<ICoreWebView2Controller> controller,
                               ComPtr<ICoreWebView2> web_view,
                               std::unique_ptr<SubclassReference> subclass)
    : window_(window),
      environment_(std::move(environment)),
      controller_(std::move(controller)),
      web_view_(std::move(web_view)),
      subclass_(std::move(subclass)) {}

DisplayWebView::~DisplayWebView() {
  controller_->Close();
  // The window outlives the web view: it must not call into a released controller.
  if (subclass_) RemoveWindowSubclass(window_, follow_display_window, kSubclassId);
}

Result<std::unique_ptr<DisplayWebView>> create_web_view(HWND window, const std::string& address,
                                                        const std::string& script,
                                                        const std::string& data_folder) {
  // The window has normally entered the apartment already, which makes this a no-op.
  enter_single_threaded_apartment();

  const ComPtr<ICoreWebView2EnvironmentOptions> options = make_environment_options(
      additional_browser_arguments(), user_interface_language(), kTargetCompatibleBrowserVersion);

  const auto environment_done = EnvironmentCompletion::make();
  HRESULT result = CreateCoreWebView2EnvironmentWithOptions(nullptr, to_wide(data_folder).c_str(),
                                                            options.Get(), environment_done.Get());
  if (FAILED(result)) return webview2_error("CreateCoreWebView2EnvironmentWithOptions", result);
  if (Result<Done> waited =
          wait_for(environment_done.Get(), "CreateCoreWebView2EnvironmentWithOptions");
      !waited) {
    return Failure{waited.error()};
  }
  const ComPtr<ICoreWebView2Environment> environment = environment_done->value();
  if (!environment) return nothing_returned("CreateCoreWebView2EnvironmentWithOptions");

  ComPtr<ICoreWebView2Environment10> environment10;
  result = query(environment, environment10);
  if (FAILED(result)) return webview2_error("ICoreWebView2Environment10", result);
  ComPtr<ICoreWebView2ControllerOptions> controller_options;
  result = environment10->CreateCoreWebView2ControllerOptions(&controller_options);
  if (FAILED(result)) return webview2_error("CreateCoreWebView2ControllerOptions", result);
  if (!controller_options) return nothing_returned("CreateCoreWebView2ControllerOptions");
  // The browser data belongs in the data folder, where it outlives the process.
  result = controller_options->put_IsInPrivateModeEnabled(FALSE);
  if (FAILED(result)) return webview2_error("put_IsInPrivateModeEnabled", result);
  const auto controller_done = ControllerCompletion::make();
  result = environment10->CreateCoreWebView2ControllerWithOptions(window, controller_options.Get(),
                                                                  controller_done.Get());
  if (FAILED(result)) return webview2_error("CreateCoreWebView2ControllerWithOptions", result);
  if (Result<Done> waited =
          wait_for(controller_done.Get(), "CreateCoreWebView2ControllerWithOptions");
      !waited) {
    return Failure{waited.error()};
  }
  const ComPtr<ICoreWebView2Controller> controller = controller_done->value();
  if (!controller) return nothing_returned("CreateCoreWebView2ControllerWithOptions");

  ComPtr<ICoreWebView2> web_view;
  result = controller->get_CoreWebView2(&web_view);
  if (FAILED(result)) return webview2_error("get_CoreWebView2", result);
  if (!web_view) return nothing_returned("get_CoreWebView2");

  // A customer screen: no status bar, no zoom by keys, wheel or pinch, no developer tools, no
  // swipe through the history; the default context menu stays.
  ComPtr<ICoreWebView2Settings> settings;
  result = web_view->get_Settings(&settings);
  if (FAILED(result)) return webview2_error("get_Settings", result);
  if (!settings) return nothing_returned("get_Settings");
  result = settings->put_IsStatusBarEnabled(FALSE);
  if (FAILED(result)) return webview2_error("put_IsStatusBarEnabled", result);
  result = settings->put_AreDefaultContextMenusEnabled(TRUE);
  if (FAILED(result)) return webview2_error("put_AreDefaultContextMenusEnabled", result);
  result = settings->put_IsZoomControlEnabled(FALSE);
  if (FAILED(result)) return webview2_error("put_IsZoomControlEnabled", result);
  result = settings->put_AreDevToolsEnabled(FALSE);
  if (FAILED(result)) return webview2_error("put_AreDevToolsEnabled", result);
  ComPtr<ICoreWebView2Settings5> settings5;
  result = query(settings, settings5);
  if (FAILED(result)) return webview2_error("ICoreWebView2Settings5", result);
  result = settings5->put_IsPinchZoomEnabled(FALSE);
  if (FAILED(result)) return webview2_error("put_IsPinchZoomEnabled", result);
  ComPtr<ICoreWebView2Settings6> settings6;
  result = query(settings, settings6);
  if (FAILED(result)) return webview2_error("ICoreWebView2Settings6", result);
  result = settings6->put_IsSwipeNavigationEnabled(FALSE);
  if (FAILED(result)) return webview2_error("put_IsSwipeNavigationEnabled", result);

  // Nothing a page asks for may appear over the customer screen.
  if (Result<Done> contained = contain_page(controller, web_view); !contained) {
    return Failure{contained.error()};
  }

  RECT client;
  if (!GetClientRect(window, &client)) {
    return webview2_error("GetClientRect", HRESULT_FROM_WIN32(GetLastError()));
  }
  result = controller->put_Bounds(client);
  if (FAILED(result)) return webview2_error("put_Bounds", result);

  // In place before the first navigation, so that even the first document is watched.
  const auto script_done = ScriptCompletion::make();
  result =
      web_view->AddScriptToExecuteOnDocumentCreated(to_wide(script).c_str(), script_done.Get());
  if (FAILED(result)) return webview2_error("AddScriptToExecuteOnDocumentCreated", result);
  if (Result<Done> waited = wait_for(script_done.Get(), "AddScriptToExecuteOnDocumentCreated");
      !waited) {
    return Failure{waited.error()};
  }

  result = web_view->Navigate(to_wide(address).c_str());
  if (FAILED(result)) return webview2_error("Navigate", result);

  auto subclass = std::make_unique<DisplayWebView::SubclassReference>(
      DisplayWebView::SubclassReference{controller});
  if (!SetWindowSubclass(window, follow_display_window, kSubclassId,
                         reinterpret_cast<DWORD_PTR>(subclass.get()))) {
    subclass.reset();
  }

  // A creation that fails from here on ends in the fatal report, whose box the window stays
  // under: it must not go on calling into the half-made web view meanwhile.
  const auto give_up = [&](const char* call, HRESULT error) {
    if (subclass) RemoveWindowSubclass(window, follow_display_window, kSubclassId);
    return webview2_error(call, error);
  };
  result = controller->put_IsVisible(TRUE);
  if (FAILED(result)) return give_up("put_IsVisible", result);
  result = controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  if (FAILED(result)) return give_up("MoveFocus", result);

  return std::make_unique<DisplayWebView>(window, environment, controller, web_view,
                                          std::move(subclass));
}

}  // namespace pelto
