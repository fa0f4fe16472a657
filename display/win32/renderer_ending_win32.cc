#include "display/win32/renderer_ending_win32.h"

#include <wrl/client.h>

#include <string>

#include "common/system.h"

namespace pelto {

namespace {

using Microsoft::WRL::ComPtr;

// The exit code that tells, in the runtime's report and in a crash dump, that the display ended
// the renderer for its hang.
constexpr UINT kEndedForHang = 2;

std::string hresult_text(const char* call, HRESULT result) {
  return std::string(call) + ": " + system_message(static_cast<std::uint32_t>(result));
}

}  // namespace

Result<std::size_t> end_renderers(ICoreWebView2Environment* environment) {
  if (environment == nullptr) return Failure{"ingen webbvy"};
  ComPtr<ICoreWebView2Environment8> environment8;
  HRESULT result =
      environment->QueryInterface(interface_id<ICoreWebView2Environment8>(),
                                  reinterpret_cast<void**>(environment8.GetAddressOf()));
  if (FAILED(result)) return Failure{hresult_text("ICoreWebView2Environment8", result)};
  ComPtr<ICoreWebView2ProcessInfoCollection> processes;
  result = environment8->GetProcessInfos(&processes);
  if (FAILED(result) || !processes) return Failure{hresult_text("GetProcessInfos", result)};
  UINT32 count = 0;
  result = processes->get_Count(&count);
  if (FAILED(result)) return Failure{hresult_text("get_Count", result)};
  std::size_t ended = 0;
  std::string refused;
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<ICoreWebView2ProcessInfo> process;
    if (FAILED(processes->GetValueAtIndex(index, &process)) || !process) continue;
    COREWEBVIEW2_PROCESS_KIND kind;
    INT32 id = 0;
    if (FAILED(process->get_Kind(&kind)) || kind != COREWEBVIEW2_PROCESS_KIND_RENDERER) continue;
    // Never the display itself, whatever a list may say.
    if (FAILED(process->get_ProcessId(&id)) || id <= 0 ||
        static_cast<DWORD>(id) == GetCurrentProcessId()) {
      continue;
    }
    HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id));
    const bool terminated = handle != nullptr && TerminateProcess(handle, kEndedForHang);
    const DWORD error = GetLastError();
    if (handle != nullptr) CloseHandle(handle);
    if (terminated) {
      ++ended;
    } else {
      refused = "TerminateProcess " + std::to_string(id) + ": " + system_error_text(error);
    }
  }
  if (ended > 0) return ended;
  if (!refused.empty()) return Failure{refused};
  return Failure{"ingen renderingsprocess i motorns processlista"};
}

}  // namespace pelto
