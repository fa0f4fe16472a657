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
//   another program       cancelled (mailto:, tel:, a scheme of its own): no prompt, no program
//   "Save as"             cancelled, from the menu or the page: no dialog, nothing saved
//   screen capture        cancelled: no picker; the page's getDisplayMedia() fails
//   client certificate    answered without one: no chooser, and nothing of the till's is sent
//   the context menu      the runtime's own, without the entries that print, save or open another
//                         window or program
//   autofill, passwords   off: nothing a customer typed is offered to the next one
//   a PDF's toolbar       without its save, print and save-as buttons
//
// The runtime has no event for file choosers, colour pickers and print(): the page guard script
// stops those from inside the page (page_guard_script.h). The README says what is out of reach.
//
// Each answer that came with a later runtime than the one the display asks for is given where the
// runtime has it; without it, the display tells so in its log and shows the page all the same.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include "common/result.h"
#include "display/recovery/engine_faults.h"
#include "display/win32/webview2/webview2_interfaces.h"

namespace pelto {

// Registers the answers above on a freshly created web view and its controller, before its
// first navigation, so that even the first document meets them. A recreated web view needs
// them again. The handlers hold nothing of the display but `log`, which outlives every web view:
// the runtime releases them with the web view. The first refusal of each kind in the web view's
// life, and each answer this runtime cannot give, is told to `log`. A failed call fails, naming
// it; a later interface that the runtime lacks does not.
Result<Done> contain_page(const Microsoft::WRL::ComPtr<ICoreWebView2Controller>& controller,
                          const Microsoft::WRL::ComPtr<ICoreWebView2>& web_view,
                          EngineFaultLog& log);

}  // namespace pelto
