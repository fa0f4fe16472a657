#include "display/win32/webview2/webview2_call_win32.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/system.h"

namespace pelto {

Failure webview2_error(const char* call, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return Failure{std::string("WebView2 error: ") + code + " " +
                 system_message(static_cast<std::uint32_t>(result)) + " (" + call + ")"};
}

Failure engine_call_error(const char* call, HRESULT result) {
  return Failure{std::string(call) + ": " + system_message(static_cast<std::uint32_t>(result))};
}

Failure nothing_returned(const char* call) {
  return Failure{std::string(call) + " lämnade inget objekt"};
}

}  // namespace pelto
