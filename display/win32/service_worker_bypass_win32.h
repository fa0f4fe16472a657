// Has a web view load past every service worker, through the DevTools protocol of its runtime:
// the engine keeps the setting in the web view's DevTools session, for every load of the top
// document and what it loads, the page's own reloads and the display's alike, and heeds it only
// while the session's Network domain is on. So two calls, the second once the first has answered
// (the runtime sends calls in order but may carry them out in another). The Network domain is
// turned on without keeping any response for the session (its buffers at 0 bytes): nobody reads
// them, and on a till that runs for months they would only grow to their bound.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <chrono>
#include <functional>
#include <string>

#include "common/result.h"
#include "display/win32/webview2/webview2_interfaces.h"

namespace pelto {

class DevToolsCallCompletion;

class ServiceWorkerBypass {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // Hears once of each setting how it ended: Done, or the failure naming the call.
  using Finished = std::function<void(const Result<Done>&)>;

  explicit ServiceWorkerBypass(Finished finished);
  // Whatever is still on its way is heard of no more.
  ~ServiceWorkerBypass();
  ServiceWorkerBypass(const ServiceWorkerBypass&) = delete;
  ServiceWorkerBypass& operator=(const ServiceWorkerBypass&) = delete;

  // Sets the bypass in `web_view` afresh; a setting still on its way is given up unheard.
  void start(const Microsoft::WRL::ComPtr<ICoreWebView2>& web_view, TimePoint now);
  // A call that the runtime has not answered within the bound has failed: told as such.
  void check_answered(TimePoint now);
  // The web view is going: nothing of it is heard of any more.
  void stop();

 private:
  void call(TimePoint now);
  void answered(HRESULT error, const std::wstring& result);
  void finish(const Result<Done>& outcome);

  Finished finished_;
  Microsoft::WRL::ComPtr<ICoreWebView2> web_view_;
  Microsoft::WRL::ComPtr<DevToolsCallCompletion> waiting_;
  std::size_t step_ = 0;
  TimePoint asked_at_{};
};

}  // namespace pelto
