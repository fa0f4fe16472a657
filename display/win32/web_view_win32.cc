#include "display/win32/web_view_win32.h"

#include <commctrl.h>
#include <objbase.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "common/system.h"
#include "common/win32/text_win32.h"
#include "display/page/page_guard_script.h"
#include "display/win32/apartment_win32.h"
#include "display/win32/display_window_win32.h"
#include "display/win32/environment_options_win32.h"
#include "display/win32/page_containment_win32.h"
#include "display/win32/webview2/completion_handler_win32.h"
#include "display/win32/webview2/webview2_call_win32.h"

namespace pelto {

namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kTargetCompatibleBrowserVersion[] = L"119.0.2151.40";
constexpr UINT_PTR kSubclassId = 1;

// The runtime answers each call of the creation within a second when it is warm and within a few
// seconds from cold (its files read from a slow disk, a virus scanner looking at each); a till
// that is still starting up everything else may take ten. Half a minute is well beyond that and
// still short for a screen that shows nothing meanwhile: the fatal report then names the call,
// and a supervising host starts the display again. A new web view after the browser has gone
// waits as long, then is tried again later.
constexpr std::chrono::seconds kCreationWaitBound{30};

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
// the display window's included: the handlers run from this dispatching. The handler's error is
// the call's. A runtime that never answers fails the call at kCreationWaitBound; a close request
// meanwhile ends the display as one in the event loop does, web view or not.
template <typename Handler>
Result<Done> wait_for(HWND window, const ComPtr<Handler>& handler, const char* call,
                      QuitWhileCreating quit) {
  const auto deadline = std::chrono::steady_clock::now() + kCreationWaitBound;
  while (!handler->done()) {
    if (const LoopMode mode = window_loop_mode(window); mode.exit) {
      notify_loop_ending(window);
      end_process(mode.exit_code);
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return Failure{std::string(call) + " svarade inte inom " +
                     std::to_string(kCreationWaitBound.count()) + " s"};
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG message;
    while (!handler->done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        if (quit == QuitWhileCreating::ends_display) {
          notify_loop_ending(window);
          end_process(0);
        }
        return Failure{std::string("WM_QUIT kom under väntan på ") + call};
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (window_loop_mode(window).exit) break;
    }
  }
  return checked(call, handler->error());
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

namespace {

// A service worker that a page registered answers the page address in the till server's place,
// for every reload and through every new start, until its own update removes it. The runtime
// keeps the default profile's workers in one folder of their own beside cookies and storage,
// which stay: taken away before the browser reads it, no worker of an earlier run is left.
void forget_service_workers(const std::string& data_folder) {
  std::error_code ignored;
  std::filesystem::remove_all(
      std::filesystem::path(to_wide(data_folder)) / L"EBWebView" / L"Default" / L"Service Worker",
      ignored);
}

// The browser and its data: the runtime's environment for the data folder.
Result<ComPtr<ICoreWebView2Environment>> create_environment(HWND window,
                                                            const std::string& data_folder,
                                                            QuitWhileCreating quit) {
  forget_service_workers(data_folder);
  const ComPtr<ICoreWebView2EnvironmentOptions> options = make_environment_options(
      additional_browser_arguments(), user_interface_language(), kTargetCompatibleBrowserVersion);
  constexpr char kCall[] = "CreateCoreWebView2EnvironmentWithOptions";
  const auto done = EnvironmentCompletion::make();
  PELTO_RETURN_IF_ERROR(
      checked(kCall, CreateCoreWebView2EnvironmentWithOptions(nullptr, to_wide(data_folder).c_str(),
                                                              options.Get(), done.Get())));
  PELTO_RETURN_IF_ERROR(wait_for(window, done, kCall, quit));
  return returned(kCall, done->value());
}

// The web view's controller, hosted in `window`, keeping its browser data on disk.
Result<ComPtr<ICoreWebView2Controller>> create_controller(
    HWND window, const ComPtr<ICoreWebView2Environment>& environment, QuitWhileCreating quit) {
  PELTO_ASSIGN_OR_RETURN(
      const ComPtr<ICoreWebView2Environment10> environment10,
      queried<ICoreWebView2Environment10>(environment, "ICoreWebView2Environment10"));
  ComPtr<ICoreWebView2ControllerOptions> options;
  PELTO_RETURN_IF_ERROR(checked("CreateCoreWebView2ControllerOptions",
                                environment10->CreateCoreWebView2ControllerOptions(&options)));
  PELTO_RETURN_IF_ERROR(returned("CreateCoreWebView2ControllerOptions", options));
  // The browser data belongs in the data folder, where it outlives the process.
  PELTO_RETURN_IF_ERROR(
      checked("put_IsInPrivateModeEnabled", options->put_IsInPrivateModeEnabled(FALSE)));
  constexpr char kCall[] = "CreateCoreWebView2ControllerWithOptions";
  const auto done = ControllerCompletion::make();
  PELTO_RETURN_IF_ERROR(checked(kCall, environment10->CreateCoreWebView2ControllerWithOptions(
                                           window, options.Get(), done.Get())));
  PELTO_RETURN_IF_ERROR(wait_for(window, done, kCall, quit));
  return returned(kCall, done->value());
}

// A customer screen: no status bar, no zoom by keys, wheel or pinch, no developer tools, no
// swipe through the history; the default context menu stays.
Result<Done> configure_settings(const ComPtr<ICoreWebView2>& web_view) {
  ComPtr<ICoreWebView2Settings> settings;
  PELTO_RETURN_IF_ERROR(checked("get_Settings", web_view->get_Settings(&settings)));
  PELTO_RETURN_IF_ERROR(returned("get_Settings", settings));
  PELTO_RETURN_IF_ERROR(checked("put_IsStatusBarEnabled", settings->put_IsStatusBarEnabled(FALSE)));
  PELTO_RETURN_IF_ERROR(checked("put_AreDefaultContextMenusEnabled",
                                settings->put_AreDefaultContextMenusEnabled(TRUE)));
  PELTO_RETURN_IF_ERROR(
      checked("put_IsZoomControlEnabled", settings->put_IsZoomControlEnabled(FALSE)));
  PELTO_RETURN_IF_ERROR(checked("put_AreDevToolsEnabled", settings->put_AreDevToolsEnabled(FALSE)));
  PELTO_ASSIGN_OR_RETURN(const ComPtr<ICoreWebView2Settings5> settings5,
                         queried<ICoreWebView2Settings5>(settings, "ICoreWebView2Settings5"));
  PELTO_RETURN_IF_ERROR(
      checked("put_IsPinchZoomEnabled", settings5->put_IsPinchZoomEnabled(FALSE)));
  PELTO_ASSIGN_OR_RETURN(const ComPtr<ICoreWebView2Settings6> settings6,
                         queried<ICoreWebView2Settings6>(settings, "ICoreWebView2Settings6"));
  return checked("put_IsSwipeNavigationEnabled", settings6->put_IsSwipeNavigationEnabled(FALSE));
}

Result<Done> fit_to_client_area(HWND window, const ComPtr<ICoreWebView2Controller>& controller) {
  RECT client;
  if (!GetClientRect(window, &client)) {
    return webview2_error("GetClientRect", HRESULT_FROM_WIN32(GetLastError()));
  }
  return checked("put_Bounds", controller->put_Bounds(client));
}

// The watchdog and the page guard in every document, then the first navigation. One script of
// the two: in place before the first navigation, so that even the first document is watched and
// guarded, with one wait.
Result<Done> start_page(HWND window, const ComPtr<ICoreWebView2>& web_view,
                        const std::string& script, const std::string& address,
                        QuitWhileCreating quit) {
  constexpr char kCall[] = "AddScriptToExecuteOnDocumentCreated";
  const std::wstring scripts = to_wide(script + "\n" + page_guard_script());
  const auto done = ScriptCompletion::make();
  PELTO_RETURN_IF_ERROR(
      checked(kCall, web_view->AddScriptToExecuteOnDocumentCreated(scripts.c_str(), done.Get())));
  PELTO_RETURN_IF_ERROR(wait_for(window, done, kCall, quit));
  return checked("Navigate", web_view->Navigate(to_wide(address).c_str()));
}

// From here on the window's size and focus go to the controller; then the page is shown.
Result<std::unique_ptr<DisplayWebView::SubclassReference>> attach_to_window(
    HWND window, const ComPtr<ICoreWebView2Controller>& controller) {
  auto subclass = std::make_unique<DisplayWebView::SubclassReference>(
      DisplayWebView::SubclassReference{controller});
  if (!SetWindowSubclass(window, follow_display_window, kSubclassId,
                         reinterpret_cast<DWORD_PTR>(subclass.get()))) {
    subclass.reset();
  }
  // A creation that fails from here on ends in the fatal report, whose box the window stays
  // under: it must not go on calling into the half-made web view meanwhile. The window may have
  // changed size while the creation waited, before the subclass followed it: the bounds again.
  Result<Done> shown = fit_to_client_area(window, controller);
  if (shown) shown = checked("put_IsVisible", controller->put_IsVisible(TRUE));
  if (shown) {
    shown =
        checked("MoveFocus", controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
  }
  if (!shown) {
    if (subclass) RemoveWindowSubclass(window, follow_display_window, kSubclassId);
    return Failure{shown.error()};
  }
  return subclass;
}

}  // namespace

Result<std::unique_ptr<DisplayWebView>> make_web_view(HWND window, const std::string& address,
                                                      const std::string& script,
                                                      const std::string& data_folder,
                                                      EngineFaultLog& log, QuitWhileCreating quit) {
  // The window has normally entered the apartment already, which makes this a no-op.
  enter_single_threaded_apartment();
  PELTO_ASSIGN_OR_RETURN(const ComPtr<ICoreWebView2Environment> environment,
                         create_environment(window, data_folder, quit));
  PELTO_ASSIGN_OR_RETURN(const ComPtr<ICoreWebView2Controller> controller,
                         create_controller(window, environment, quit));
  ComPtr<ICoreWebView2> web_view;
  PELTO_RETURN_IF_ERROR(checked("get_CoreWebView2", controller->get_CoreWebView2(&web_view)));
  PELTO_RETURN_IF_ERROR(returned("get_CoreWebView2", web_view));
  PELTO_RETURN_IF_ERROR(configure_settings(web_view));
  // Nothing a page asks for may appear over the customer screen, in this web view or in one made
  // again after the browser has gone.
  PELTO_RETURN_IF_ERROR(contain_page(controller, web_view, log));
  PELTO_RETURN_IF_ERROR(fit_to_client_area(window, controller));
  PELTO_RETURN_IF_ERROR(start_page(window, web_view, script, address, quit));
  PELTO_ASSIGN_OR_RETURN(std::unique_ptr<DisplayWebView::SubclassReference> subclass,
                         attach_to_window(window, controller));
  return std::make_unique<DisplayWebView>(window, environment, controller, web_view,
                                          std::move(subclass));
}

}  // namespace pelto
