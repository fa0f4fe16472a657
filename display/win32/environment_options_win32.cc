#include "display/win32/environment_options_win32.h"

#include <objbase.h>

#include <cwchar>

#include "display/win32/webview2/com_object_win32.h"

namespace pelto {

namespace {

// A copy that the caller frees with CoTaskMemFree, as the interface requires. A text that was
// never given, or given empty, is unset, and is answered with a null pointer, as the SDK's own
// options object answers: the runtime then uses its default, never an empty value.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  if (text.empty()) {
    *out = nullptr;
    return S_OK;
  }
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(*out, text.c_str(), text.size() + 1);
  return S_OK;
}

HRESULT copy_in(LPCWSTR value, std::wstring& text) {
  text = value != nullptr ? value : L"";
  return S_OK;
}

// Implements ICoreWebView2EnvironmentOptions and nothing else: the later options interfaces
// derive from IUnknown, so answering for them with this object would hand out the wrong vtable.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  EnvironmentOptions(std::wstring arguments, std::wstring language, std::wstring version)
      : arguments_(std::move(arguments)),
        language_(std::move(language)),
        version_(std::move(version)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return copy_in(value, arguments_);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copy_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    return copy_in(value, language_);
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return copy_in(value, version_);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  ~EnvironmentOptions() override = default;

  std::wstring arguments_;
  std::wstring language_;
  std::wstring version_;
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    const std::wstring& additional_browser_arguments, const std::wstring& language,
    const std::wstring& target_compatible_browser_version) {
  return adopt<ICoreWebView2EnvironmentOptions>(new EnvironmentOptions(
      additional_browser_arguments, language, target_compatible_browser_version));
}

}  // namespace pelto
