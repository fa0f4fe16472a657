#include "display/win32/page_containment_win32.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/win32/text_win32.h"
#include "display/page/page_refusals.h"
#include "display/win32/webview2/com_object_win32.h"
#include "display/win32/webview2/webview2_call_win32.h"

namespace pelto {

namespace {

using Microsoft::WRL::ComPtr;

// An event handler that answers each event at once, inside Invoke: without a deferral, the
// runtime reads the answer as soon as the handler returns, and the page's script goes on. The
// web view's refusals are shared by its handlers, and go with the last of them.
template <typename Handler, typename Args>
class Answer final : public ComObject<Handler> {
 public:
  using Function = HRESULT (*)(Args*, PageRefusals&);

  static ComPtr<Answer> make(Function answer, std::shared_ptr<PageRefusals> refusals) {
    return adopt(new Answer(answer, std::move(refusals)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, Args* args) override {
    if (args == nullptr) return E_POINTER;
    return answer_(args, *refusals_);
  }

 private:
  Answer(Function answer, std::shared_ptr<PageRefusals> refusals)
      : answer_(answer), refusals_(std::move(refusals)) {}
  ~Answer() override = default;

  Function answer_;
  std::shared_ptr<PageRefusals> refusals_;
};

// Not accepting a dialog is its "cancel": confirm() returns false, prompt() returns null
// whatever the result text, and alert() simply returns. Only the question whether to leave
// the page is accepted, so that the watchdog's reload is never held up by the page.
HRESULT answer_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args, PageRefusals&) {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  const HRESULT result = args->get_Kind(&kind);
  if (FAILED(result)) return result;
  if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) return args->Accept();
  return S_OK;
}

// Media may start without a touch, as the display's browser arguments allow; every other
// permission (camera, microphone, location, notifications, clipboard, ...) is denied, kinds
// that later runtimes add included.
HRESULT answer_permission(ICoreWebView2PermissionRequestedEventArgs* args, PageRefusals&) {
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
HRESULT answer_new_window(ICoreWebView2NewWindowRequestedEventArgs* args, PageRefusals&) {
  return args->put_Handled(TRUE);
}

// Cancelled, so nothing is saved; handled, so the runtime's download flyout does not open.
HRESULT answer_download(ICoreWebView2DownloadStartingEventArgs* args, PageRefusals&) {
  const HRESULT result = args->put_Cancel(TRUE);
  if (FAILED(result)) return result;
  return args->put_Handled(TRUE);
}

// Cancelled, a proxy's request included: one request per load, no login box, no retries with
// empty credentials, so a server or proxy that locks out failed logins never sees one.
HRESULT answer_login(ICoreWebView2BasicAuthenticationRequestedEventArgs* args, PageRefusals&) {
  return args->put_Cancel(TRUE);
}

// The runtime's prompt whether to open the program (mail, telephone, a scheme of its own) is
// not shown and nothing is started; the page's navigation just ends.
HRESULT answer_other_program(ICoreWebView2LaunchingExternalUriSchemeEventArgs* args,
                             PageRefusals& refusals) {
  const HRESULT result = args->put_Cancel(TRUE);
  refusals.refused(PageRequest::other_program);
  return result;
}

// Handled with no certificate chosen: the server hears that there is none, and no chooser
// opens. Not cancelled: a server that only offers client authentication still serves its page,
// and the engine remembers the answer for the host instead of asking at every reload. A
// certificate of the till's is never handed to whichever frame asks for one.
HRESULT answer_client_certificate(ICoreWebView2ClientCertificateRequestedEventArgs* args,
                                  PageRefusals& refusals) {
  const HRESULT result = args->put_Handled(TRUE);
  std::string server;
  LPWSTR host = nullptr;
  if (SUCCEEDED(args->get_Host(&host)) && host != nullptr) {
    server = to_utf8(host);
    CoTaskMemFree(host);
    int port = 0;
    if (SUCCEEDED(args->get_Port(&port))) server += ':' + std::to_string(port);
  }
  refusals.refused(PageRequest::client_certificate, server);
  return result;
}

// Cancelled: no dialog, nothing saved.
HRESULT answer_save_as(ICoreWebView2SaveAsUIShowingEventArgs* args, PageRefusals& refusals) {
  const HRESULT result = args->put_Cancel(TRUE);
  refusals.refused(PageRequest::save_dialog);
  return result;
}

// Cancelled: no picker of what to share; the page's getDisplayMedia() is refused.
HRESULT answer_screen_capture(ICoreWebView2ScreenCaptureStartingEventArgs* args,
                              PageRefusals& refusals) {
  const HRESULT result = args->put_Cancel(TRUE);
  refusals.refused(PageRequest::screen_capture);
  return result;
}

std::string name_of(ICoreWebView2ContextMenuItem* item) {
  LPWSTR name = nullptr;
  if (FAILED(item->get_Name(&name)) || name == nullptr) return std::string();
  std::string text = to_utf8(name);
  CoTaskMemFree(name);
  return text;
}

// Takes the refused entries out of `items` and out of every submenu in it.
HRESULT remove_refused_entries(ICoreWebView2ContextMenuItemCollection* items) {
  UINT32 count = 0;
  HRESULT result = items->get_Count(&count);
  if (FAILED(result)) return result;
  std::vector<MenuEntry> menu;
  std::vector<ComPtr<ICoreWebView2ContextMenuItem>> submenus;
  for (UINT32 i = 0; i < count; ++i) {
    ComPtr<ICoreWebView2ContextMenuItem> item;
    result = items->GetValueAtIndex(i, &item);
    if (FAILED(result)) return result;
    if (!item) return E_POINTER;
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    item->get_Kind(&kind);
    menu.push_back(
        MenuEntry{name_of(item.Get()), kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR});
    if (kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU &&
        !is_refused_menu_entry(menu.back().name)) {
      submenus.push_back(item);
    }
  }
  for (const ComPtr<ICoreWebView2ContextMenuItem>& submenu : submenus) {
    ComPtr<ICoreWebView2ContextMenuItemCollection> children;
    if (SUCCEEDED(submenu->get_Children(&children)) && children) {
      result = remove_refused_entries(children.Get());
      if (FAILED(result)) return result;
    }
  }
  for (std::size_t position : menu_entries_to_remove(menu)) {
    result = items->RemoveValueAtIndex(static_cast<UINT32>(position));
    if (FAILED(result)) return result;
  }
  return S_OK;
}

// The runtime's own menu stays, shown by the runtime (not handled), without what prints, saves
// or opens another window or program: a long press on the touch screen is enough to open it.
HRESULT answer_context_menu(ICoreWebView2ContextMenuRequestedEventArgs* args, PageRefusals&) {
  ComPtr<ICoreWebView2ContextMenuItemCollection> items;
  const HRESULT result = args->get_MenuItems(&items);
  if (FAILED(result)) return result;
  if (!items) return E_POINTER;
  return remove_refused_entries(items.Get());
}

template <typename Handler, typename Args>
ComPtr<Handler> answer(HRESULT (*function)(Args*, PageRefusals&),
                       const std::shared_ptr<PageRefusals>& refusals) {
  return Answer<Handler, Args>::make(function, refusals);
}

// The later interface, or null when the runtime lacks it: the answer that needs it is left out,
// and the log says which.
template <typename Interface, typename From>
ComPtr<Interface> later_interface(const ComPtr<From>& from, const char* name, PageAnswer answer,
                                  PageRefusals& refusals) {
  ComPtr<Interface> to;
  if (FAILED(query(from, to)) || !to) {
    refusals.unanswerable(answer, name);
    to.Reset();
  }
  return to;
}

}  // namespace

Result<Done> contain_page(const ComPtr<ICoreWebView2Controller>& controller,
                          const ComPtr<ICoreWebView2>& web_view, EngineFaultLog& log) {
  const auto refusals = std::make_shared<PageRefusals>(log);
  // The page's dialogs go to the handler below instead of the runtime's own boxes.
  ComPtr<ICoreWebView2Settings> settings;
  PELTO_RETURN_IF_ERROR(checked("get_Settings", web_view->get_Settings(&settings)));
  PELTO_RETURN_IF_ERROR(returned("get_Settings", settings));
  PELTO_RETURN_IF_ERROR(checked("put_AreDefaultScriptDialogsEnabled",
                                settings->put_AreDefaultScriptDialogsEnabled(FALSE)));

  // The runtime removes the handlers with the web view; the tokens are not needed.
  EventRegistrationToken token;
  PELTO_RETURN_IF_ERROR(checked(
      "add_ScriptDialogOpening",
      web_view->add_ScriptDialogOpening(
          answer<ICoreWebView2ScriptDialogOpeningEventHandler>(answer_script_dialog, refusals)
              .Get(),
          &token)));
  PELTO_RETURN_IF_ERROR(checked(
      "add_PermissionRequested",
      web_view->add_PermissionRequested(
          answer<ICoreWebView2PermissionRequestedEventHandler>(answer_permission, refusals).Get(),
          &token)));
  PELTO_RETURN_IF_ERROR(checked(
      "add_NewWindowRequested",
      web_view->add_NewWindowRequested(
          answer<ICoreWebView2NewWindowRequestedEventHandler>(answer_new_window, refusals).Get(),
          &token)));

  if (const auto web_view4 = later_interface<ICoreWebView2_4>(web_view, "ICoreWebView2_4",
                                                              PageAnswer::downloads, *refusals)) {
    PELTO_RETURN_IF_ERROR(checked(
        "add_DownloadStarting",
        web_view4->add_DownloadStarting(
            answer<ICoreWebView2DownloadStartingEventHandler>(answer_download, refusals).Get(),
            &token)));
  }

  if (const auto web_view10 = later_interface<ICoreWebView2_10>(web_view, "ICoreWebView2_10",
                                                                PageAnswer::logins, *refusals)) {
    PELTO_RETURN_IF_ERROR(checked(
        "add_BasicAuthenticationRequested",
        web_view10->add_BasicAuthenticationRequested(
            answer<ICoreWebView2BasicAuthenticationRequestedEventHandler>(answer_login, refusals)
                .Get(),
            &token)));
  }

  // The display window's own drop target ignores dropped files, but the web view covers the
  // window and would otherwise take a drop itself and open the file.
  if (const auto controller4 = later_interface<ICoreWebView2Controller4>(
          controller, "ICoreWebView2Controller4", PageAnswer::dropped_files, *refusals)) {
    PELTO_RETURN_IF_ERROR(
        checked("put_AllowExternalDrop", controller4->put_AllowExternalDrop(FALSE)));
  }

  // A screen that one customer after another types on: nothing typed is kept to be offered to
  // the next (the profile lives on disk), and no password is saved.
  if (const auto settings4 = later_interface<ICoreWebView2Settings4>(
          settings, "ICoreWebView2Settings4", PageAnswer::autofill, *refusals)) {
    PELTO_RETURN_IF_ERROR(
        checked("put_IsGeneralAutofillEnabled", settings4->put_IsGeneralAutofillEnabled(FALSE)));
    PELTO_RETURN_IF_ERROR(
        checked("put_IsPasswordAutosaveEnabled", settings4->put_IsPasswordAutosaveEnabled(FALSE)));
  }
  // A PDF shown in the page keeps its viewer, without the buttons that open a dialog.
  if (const auto settings7 = later_interface<ICoreWebView2Settings7>(
          settings, "ICoreWebView2Settings7", PageAnswer::pdf_toolbar, *refusals)) {
    PELTO_RETURN_IF_ERROR(
        checked("put_HiddenPdfToolbarItems",
                settings7->put_HiddenPdfToolbarItems(static_cast<COREWEBVIEW2_PDF_TOOLBAR_ITEMS>(
                    COREWEBVIEW2_PDF_TOOLBAR_ITEMS_SAVE | COREWEBVIEW2_PDF_TOOLBAR_ITEMS_PRINT |
                    COREWEBVIEW2_PDF_TOOLBAR_ITEMS_SAVE_AS))));
  }

  if (const auto web_view5 = later_interface<ICoreWebView2_5>(
          web_view, "ICoreWebView2_5", PageAnswer::client_certificates, *refusals)) {
    PELTO_RETURN_IF_ERROR(checked("add_ClientCertificateRequested",
                                  web_view5->add_ClientCertificateRequested(
                                      answer<ICoreWebView2ClientCertificateRequestedEventHandler>(
                                          answer_client_certificate, refusals)
                                          .Get(),
                                      &token)));
  }
  if (const auto web_view11 = later_interface<ICoreWebView2_11>(
          web_view, "ICoreWebView2_11", PageAnswer::context_menu, *refusals)) {
    PELTO_RETURN_IF_ERROR(checked(
        "add_ContextMenuRequested",
        web_view11->add_ContextMenuRequested(
            answer<ICoreWebView2ContextMenuRequestedEventHandler>(answer_context_menu, refusals)
                .Get(),
            &token)));
  }
  if (const auto web_view18 = later_interface<ICoreWebView2_18>(
          web_view, "ICoreWebView2_18", PageAnswer::other_programs, *refusals)) {
    PELTO_RETURN_IF_ERROR(checked("add_LaunchingExternalUriScheme",
                                  web_view18->add_LaunchingExternalUriScheme(
                                      answer<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
                                          answer_other_program, refusals)
                                          .Get(),
                                      &token)));
  }
  if (const auto web_view25 = later_interface<ICoreWebView2_25>(
          web_view, "ICoreWebView2_25", PageAnswer::save_dialogs, *refusals)) {
    PELTO_RETURN_IF_ERROR(checked(
        "add_SaveAsUIShowing",
        web_view25->add_SaveAsUIShowing(
            answer<ICoreWebView2SaveAsUIShowingEventHandler>(answer_save_as, refusals).Get(),
            &token)));
  }
  if (const auto web_view27 = later_interface<ICoreWebView2_27>(
          web_view, "ICoreWebView2_27", PageAnswer::screen_capture, *refusals)) {
    PELTO_RETURN_IF_ERROR(checked(
        "add_ScreenCaptureStarting",
        web_view27->add_ScreenCaptureStarting(
            answer<ICoreWebView2ScreenCaptureStartingEventHandler>(answer_screen_capture, refusals)
                .Get(),
            &token)));
  }
  return Done{};
}

}  // namespace pelto
