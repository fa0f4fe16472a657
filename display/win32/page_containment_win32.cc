#include "display/win32/page_containment_win32.h"

#include "display/win32/com_object_win32.h"
#include "display/win32/webview2_call_win32.h"

namespace pelto {

namespace {

using Microsoft::WRL::ComPtr;

// An event handler that answers each event at once, inside Invoke: without a deferral, the
// runtime reads the answer as soon as the handler returns, and the page's script goes on.
template <typename Handler, typename Args>
class Answer final : public ComObject<Handler> {
 public:
  using Function = HRESULT (*)(Args*);

  static ComPtr<Answer> make(Function answer) { return adopt(new Answer(answer)); }

  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, Args* args) override {
    if (args == nullptr) return E_POINTER;
    return answer_(args);
  }

 private:
  explicit Answer(Function answer) : answer_(answer) {}
  ~Answer() override = default;

  Function answer_;
};

// Not accepting a dialog is its "cancel": confirm() returns false, prompt() returns null
// whatever the result text, and alert() simply returns. Only the question whether to leave
// the page is accepted, so that the watchdog's reload is never held up by the page.
HRESULT answer_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  const HRESULT result = args->get_Kind(&kind);
  if (FAILED(result)) return result;
  if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) return args->Accept();
  return S_OK;
}

// Media may start without a touch, as the display's browser arguments allow; every other
// permission (camera, microphone, location, notifications, clipboard, ...) is denied, kinds
// that later runtimes add included.
HRESULT answer_permission(ICoreWebView2PermissionRequestedEventArgs* args) {
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  const bool autoplay =
      SUCCEEDED(args->get_PermissionKind(&kind)) && kind == COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY;
  return args->put_State(autoplay ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                  : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// Handled with no window given: the runtime opens none. The address is not followed in the
// page's own view either: a link or script that asks for a new window (the campaign frame's
// among them) must not replace the till's page, and links meant for the top window navigate
// there without this event.
HRESULT answer_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  return args->put_Handled(TRUE);
}

// Cancelled, so nothing is saved; handled, so the runtime's download flyout does not open.
HRESULT answer_download(ICoreWebView2DownloadStartingEventArgs* args) {
  const HRESULT result = args->put_Cancel(TRUE);
  if (FAILED(result)) return result;
  return args->put_Handled(TRUE);
}

// Cancelled, a proxy's request included: one request per load, no login box, no retries with
// empty credentials, so a server or proxy that locks out failed logins never sees one.
HRESULT answer_login(ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
  return args->put_Cancel(TRUE);
}

}  // namespace

Result<Done> contain_page(const ComPtr<ICoreWebView2Controller>& controller,
                          const ComPtr<ICoreWebView2>& web_view) {
  // The page's dialogs go to the handler below instead of the runtime's own boxes.
  ComPtr<ICoreWebView2Settings> settings;
  HRESULT result = web_view->get_Settings(&settings);
  if (FAILED(result)) return webview2_error("get_Settings", result);
  if (!settings) return nothing_returned("get_Settings");
  result = settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  if (FAILED(result)) return webview2_error("put_AreDefaultScriptDialogsEnabled", result);

  // The runtime removes the handlers with the web view; the tokens are not needed.
  EventRegistrationToken token;
  result = web_view->add_ScriptDialogOpening(
      Answer<ICoreWebView2ScriptDialogOpeningEventHandler,
             ICoreWebView2ScriptDialogOpeningEventArgs>::make(answer_script_dialog)
          .Get(),
      &token);
  if (FAILED(result)) return webview2_error("add_ScriptDialogOpening", result);
  result = web_view->add_PermissionRequested(
      Answer<ICoreWebView2PermissionRequestedEventHandler,
             ICoreWebView2PermissionRequestedEventArgs>::make(answer_permission)
          .Get(),
      &token);
  if (FAILED(result)) return webview2_error("add_PermissionRequested", result);
  result = web_view->add_NewWindowRequested(
      Answer<ICoreWebView2NewWindowRequestedEventHandler,
             ICoreWebView2NewWindowRequestedEventArgs>::make(answer_new_window)
          .Get(),
      &token);
  if (FAILED(result)) return webview2_error("add_NewWindowRequested", result);

  ComPtr<ICoreWebView2_4> web_view4;
  result = query(web_view, web_view4);
  if (FAILED(result)) return webview2_error("ICoreWebView2_4", result);
  result = web_view4->add_DownloadStarting(
      Answer<ICoreWebView2DownloadStartingEventHandler,
             ICoreWebView2DownloadStartingEventArgs>::make(answer_download)
          .Get(),
      &token);
  if (FAILED(result)) return webview2_error("add_DownloadStarting", result);

  ComPtr<ICoreWebView2_10> web_view10;
  result = query(web_view, web_view10);
  if (FAILED(result)) return webview2_error("ICoreWebView2_10", result);
  result = web_view10->add_BasicAuthenticationRequested(
      Answer<ICoreWebView2BasicAuthenticationRequestedEventHandler,
             ICoreWebView2BasicAuthenticationRequestedEventArgs>::make(answer_login)
          .Get(),
      &token);
  if (FAILED(result)) return webview2_error("add_BasicAuthenticationRequested", result);

  // The display window's own drop target ignores dropped files, but the web view covers the
  // window and would otherwise take a drop itself and open the file.
  ComPtr<ICoreWebView2Controller4> controller4;
  result = query(controller, controller4);
  if (FAILED(result)) return webview2_error("ICoreWebView2Controller4", result);
  result = controller4->put_AllowExternalDrop(FALSE);
  if (FAILED(result)) return webview2_error("put_AllowExternalDrop", result);
  return Done{};
}

}  // namespace pelto
