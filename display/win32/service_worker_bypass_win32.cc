#include "display/win32/service_worker_bypass_win32.h"

#include <array>
#include <utility>

#include "common/win32/text_win32.h"
#include "display/win32/webview2/com_object_win32.h"
#include "display/win32/webview2/webview2_call_win32.h"

namespace pelto {

using Microsoft::WRL::ComPtr;

// The answer to one call of the DevTools protocol, passed on while someone listens; the runtime
// may hold the handler after the web view has gone.
class DevToolsCallCompletion final
    : public ComObject<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler,
                       OwnInterfaceId::unknown> {
 public:
  using Heard = std::function<void(HRESULT, const std::wstring&)>;
  static ComPtr<DevToolsCallCompletion> make(Heard heard) {
    return adopt(new DevToolsCallCompletion(std::move(heard)));
  }
  void stop() { heard_ = nullptr; }

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR result) override {
    // Only the first answer counts, and the listener may end the listening.
    if (const Heard heard = std::exchange(heard_, nullptr)) {
      heard(error, result != nullptr ? result : L"");
    }
    return S_OK;
  }

 private:
  explicit DevToolsCallCompletion(Heard heard) : heard_(std::move(heard)) {}
  Heard heard_;
};

namespace {

struct ProtocolCall {
  const char* method;
  const wchar_t* parameters;
};

constexpr std::array<ProtocolCall, 2> kCalls = {{
    {"Network.enable", L"{\"maxTotalBufferSize\":0,\"maxResourceBufferSize\":0}"},
    {"Network.setBypassServiceWorker", L"{\"bypass\":true}"},
}};

// The runtime answers a call of the protocol within milliseconds; one that has not come after as
// long as each call of the creation is given has failed.
constexpr std::chrono::seconds kAnswerBound{30};

}  // namespace

ServiceWorkerBypass::ServiceWorkerBypass(Finished finished) : finished_(std::move(finished)) {}

ServiceWorkerBypass::~ServiceWorkerBypass() {
  stop();
}

void ServiceWorkerBypass::start(const ComPtr<ICoreWebView2>& web_view, TimePoint now) {
  stop();
  web_view_ = web_view;
  step_ = 0;
  call(now);
}

void ServiceWorkerBypass::stop() {
  if (waiting_) waiting_->stop();
  waiting_.Reset();
  web_view_.Reset();
}

void ServiceWorkerBypass::call(TimePoint now) {
  const ProtocolCall& next = kCalls[step_];
  waiting_ = DevToolsCallCompletion::make(
      [this](HRESULT error, const std::wstring& result) { answered(error, result); });
  asked_at_ = now;
  const Result<Done> sent =
      checked(next.method, web_view_->CallDevToolsProtocolMethod(to_wide(next.method).c_str(),
                                                                 next.parameters, waiting_.Get()));
  if (!sent) finish(sent);
}

void ServiceWorkerBypass::answered(HRESULT error, const std::wstring& result) {
  const char* method = kCalls[step_].method;
  Result<Done> outcome = checked(method, error);
  if (!outcome) {
    // The protocol's own account of the refusal, where the runtime passes one on.
    if (!result.empty() && result != L"{}") {
      outcome = Failure{outcome.error() + ": " + to_utf8(result)};
    }
    finish(outcome);
    return;
  }
  if (++step_ < kCalls.size()) {
    call(std::chrono::steady_clock::now());
    return;
  }
  finish(Done{});
}

void ServiceWorkerBypass::check_answered(TimePoint now) {
  if (!waiting_ || now - asked_at_ < kAnswerBound) return;
  finish(Failure{std::string(kCalls[step_].method) + " svarade inte inom " +
                 std::to_string(kAnswerBound.count()) + " s"});
}

void ServiceWorkerBypass::finish(const Result<Done>& outcome) {
  stop();
  finished_(outcome);
}

}  // namespace pelto
