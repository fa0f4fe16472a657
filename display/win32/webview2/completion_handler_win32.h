// The completion handlers that the display hands to WebView2: one template for every
// "Invoke(HRESULT errorCode, result)" interface. The handler keeps what it was given; the caller
// keeps a reference to the handler and waits until `done()`. The state lives in the handler, not
// in the caller's frame, so a completion that arrives after the caller gave up harms nothing.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <type_traits>

#include "display/win32/webview2/com_object_win32.h"
#include "display/win32/webview2/webview2_interfaces.h"

namespace pelto {

// What a handler keeps of its result: a reference to an object, or a copy of a text.
template <typename Value>
struct CompletionValue {
  using Stored = Microsoft::WRL::ComPtr<std::remove_pointer_t<Value>>;
  static void store(Stored& stored, Value value) { stored = value; }
};

template <>
struct CompletionValue<LPCWSTR> {
  using Stored = std::wstring;
  static void store(Stored& stored, LPCWSTR value) { stored = value != nullptr ? value : L""; }
};

template <typename Interface, typename Value>
class CompletionHandler final : public ComObject<Interface> {
 public:
  using Stored = typename CompletionValue<Value>::Stored;

  static Microsoft::WRL::ComPtr<CompletionHandler> make() { return adopt(new CompletionHandler); }

  bool done() const { return done_; }
  HRESULT error() const { return error_; }
  const Stored& value() const { return value_; }

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, Value value) override {
    // Only the first completion counts; a runtime does not call twice, but a second call must
    // not change what the waiter has already read.
    if (done_) return S_OK;
    done_ = true;
    error_ = error;
    CompletionValue<Value>::store(value_, value);
    return S_OK;
  }

 private:
  CompletionHandler() = default;
  ~CompletionHandler() override = default;

  bool done_ = false;
  HRESULT error_ = S_OK;
  Stored value_;
};

using EnvironmentCompletion =
    CompletionHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                      ICoreWebView2Environment*>;
using ControllerCompletion =
    CompletionHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                      ICoreWebView2Controller*>;
using ScriptCompletion =
    CompletionHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, LPCWSTR>;
// The page probe's question: whatever the answer, the renderer ran the script.
using ScriptAnswer = CompletionHandler<ICoreWebView2ExecuteScriptCompletedHandler, LPCWSTR>;

}  // namespace pelto
