// Ending the renderer of a page that no longer runs script, found in the runtime's own list of
// its processes. Where the runtime says which renderer draws which frames
// (ICoreWebView2Environment13::GetProcessExtendedInfos), only the one that draws the top document
// is ended: the spare renderer that the runtime keeps ready and a campaign frame's own renderer
// are left alone. Where it does not, every renderer of the list
// (ICoreWebView2Environment8::GetProcessInfos) is ended: the display's environment serves its one
// web view alone, so each of them draws the display's page or one of its frames, and the page is
// loaded again anyway.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <cstddef>
#include <functional>

#include "common/result.h"
#include "display/win32/webview2/com_object_win32.h"
#include "display/win32/webview2/webview2_interfaces.h"

namespace pelto {

// Ends every renderer process of `environment`; how many were ended, or why none was.
Result<std::size_t> end_renderers(ICoreWebView2Environment* environment);

// One ending of the top document's renderer, whose answer comes later.
class PageRendererEnding final
    : public ComObject<ICoreWebView2GetProcessExtendedInfosCompletedHandler> {
 public:
  using Finished = std::function<void(Result<std::size_t>)>;

  // Starts it; `finished` is told how many renderers were ended, or why none was: from the
  // thread's message dispatching where the runtime lists the frames, else at once, the old way.
  static Microsoft::WRL::ComPtr<PageRendererEnding> start(ICoreWebView2Environment* environment,
                                                          Finished finished);
  // Whether `finished` has been told.
  bool finished() const { return !finished_; }
  // Nothing more is ended or told: the web view it was for has gone.
  void stop() {
    finished_ = nullptr;
    environment_.Reset();
  }

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error,
                                   ICoreWebView2ProcessExtendedInfoCollection* processes) override;

 private:
  PageRendererEnding(ICoreWebView2Environment* environment, Finished finished)
      : environment_(environment), finished_(std::move(finished)) {}
  void finish(Result<std::size_t> result);

  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  Finished finished_;
};

}  // namespace pelto
