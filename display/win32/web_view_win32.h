// The web view on Windows: a WebView2 controller hosted directly in the display window, set up
// during start-up and kept until the event loop ends, or made again when its browser has gone.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <memory>
#include <string>

#include "common/result.h"
#include "display/recovery/engine_faults.h"
#include "display/win32/webview2/webview2_interfaces.h"

namespace pelto {

// The live web view. Releasing it closes the controller and gives up every reference the display
// holds, the window's subclass included, so nothing of the browser outlives the event loop.
class DisplayWebView {
 public:
  // The controller reference of the window's subclass procedure.
  struct SubclassReference {
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller;
  };

  DisplayWebView(HWND window, Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment,
                 Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller,
                 Microsoft::WRL::ComPtr<ICoreWebView2> web_view,
                 std::unique_ptr<SubclassReference> subclass);
  ~DisplayWebView();
  DisplayWebView(const DisplayWebView&) = delete;
  DisplayWebView& operator=(const DisplayWebView&) = delete;

  ICoreWebView2* web_view() const { return web_view_.Get(); }
  ICoreWebView2Environment* environment() const { return environment_.Get(); }

 private:
  HWND window_;  // not owned: the window lives until the process ends
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
  Microsoft::WRL::ComPtr<ICoreWebView2> web_view_;
  std::unique_ptr<SubclassReference> subclass_;
};

// What a quit message does that arrives while a creation waits for the runtime: the first
// creation fails with it (the fatal report then names the wait); a web view made again while the
// display runs ends the display with exit code 0, as the message does in the running loop.
enum class QuitWhileCreating { fails, ends_display };

// Creates the web view in `window` with its browser data in `data_folder`, registers `script`
// and the page guard for every document and navigates to `address`. Blocks until the runtime has
// answered, dispatching the thread's messages meanwhile, each wait bounded; a close request
// meanwhile ends the process as the event loop would. A failure carries its description, naming
// the call. What the page is refused, and what this runtime cannot refuse, goes to `log`.
Result<std::unique_ptr<DisplayWebView>> make_web_view(
    HWND window, const std::string& address, const std::string& script,
    const std::string& data_folder, EngineFaultLog& log,
    QuitWhileCreating quit = QuitWhileCreating::fails);

}  // namespace pelto
