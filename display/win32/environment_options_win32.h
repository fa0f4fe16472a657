// The options with which the display creates its WebView2 environment: an object of the
// display's own, since the SDK's ready-made one is not available here.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>

#include "display/win32/webview2/webview2_interfaces.h"

namespace pelto {

// A new options object holding the three values; everything else stays at its default.
Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    const std::wstring& additional_browser_arguments, const std::wstring& language,
    const std::wstring& target_compatible_browser_version);

}  // namespace pelto
