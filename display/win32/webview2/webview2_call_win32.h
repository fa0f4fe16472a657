// Calling WebView2: asking an object for a later interface, and describing a call that failed
// for the fatal report.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include "common/result.h"
#include "display/win32/webview2/webview2_interfaces.h"

namespace pelto {

// QueryInterface through the display's own interface IDs (ComPtr::As needs __uuidof).
template <typename Interface, typename From>
HRESULT query(const Microsoft::WRL::ComPtr<From>& from, Microsoft::WRL::ComPtr<Interface>& to) {
  return from->QueryInterface(interface_id<Interface>(),
                              reinterpret_cast<void**>(to.ReleaseAndGetAddressOf()));
}

// "WebView2 error: 0x80070002 File not found. (CreateCoreWebView2EnvironmentWithOptions)": the
// code and the system's text for it, then the call, so that a technician knows where it failed.
Failure webview2_error(const char* call, HRESULT result);

// A call that succeeded and still gave no object.
Failure nothing_returned(const char* call);

// "GetProcessInfos: Unspecified error": the call and the system's text, for a line that tells
// already that the engine failed.
Failure engine_call_error(const char* call, HRESULT result);

// The one check of a call's HRESULT, the failure in the form the caller's report takes.
inline Result<Done> checked(const char* call, HRESULT result,
                            Failure (*error)(const char*, HRESULT) = webview2_error) {
  if (FAILED(result)) return error(call, result);
  return Done{};
}

// An object that a call returned, or the failure that it returned none.
template <typename Interface>
Result<Microsoft::WRL::ComPtr<Interface>> returned(const char* call,
                                                   Microsoft::WRL::ComPtr<Interface> object) {
  if (!object) return nothing_returned(call);
  return object;
}

// The later interface, or the failure named `name`.
template <typename Interface, typename From>
Result<Microsoft::WRL::ComPtr<Interface>> queried(const Microsoft::WRL::ComPtr<From>& from,
                                                  const char* name,
                                                  Failure (*error)(const char*,
                                                                   HRESULT) = webview2_error) {
  Microsoft::WRL::ComPtr<Interface> to;
  PELTO_RETURN_IF_ERROR(checked(name, query(from, to), error));
  return to;
}

}  // namespace pelto
