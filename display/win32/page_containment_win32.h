// What a page may ask of the web view on the customer screen, and the display's answer to each:
// nothing the page asks for may appear over the till's page or keep it from coming back.
//
//   alert                 returns at once; no dialog
//   confirm               answered "cancel": the page's confirm() returns false
//   prompt                answered "cancel": the page's prompt() returns null
//   "leave this page?"    answered "leave", so reloads and navigation never wait
//   HTTP or proxy login   cancelled: one request, and the page shows the server's 401 answer
//   new window            handled with no window; nothing opens and nothing navigates
//   download              cancelled, and the runtime's download flyout stays hidden
//   permission            denied at once, except autoplay, which the display allows
//   a file dropped on it  ignored: the web view takes no drops from outside
//
// A page's file chooser (<input type=file>, showOpenFilePicker) is the one thing the runtime
// offers no way to answer: its dialog opens over the page. The README says what a vendor can do.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include "common/result.h"
#include "webview2.h"

namespace pelto {

// Registers the answers above on a freshly created web view and its controller, before its
// first navigation, so that even the first document meets them. A recreated web view needs
// them again. The handlers hold nothing of the display: the runtime releases them with the web
// view. A failure names the call that failed.
Result<Done> contain_page(const Microsoft::WRL::ComPtr<ICoreWebView2Controller>& controller,
                          const Microsoft::WRL::ComPtr<ICoreWebView2>& web_view);

}  // namespace pelto
