#include "display/win32/renderer_ending_win32.h"

#include <string>
#include <utility>
#include <vector>

#include "common/system.h"
#include "display/win32/webview2/webview2_call_win32.h"

namespace pelto {

namespace {

using Microsoft::WRL::ComPtr;

// The exit code that tells, in the runtime's report and in a crash dump, that the display ended
// the renderer for its hang.
constexpr UINT kEndedForHang = 2;
constexpr int kFramesLooked = 1000;

// The renderers among `ids` ended: how many, or the last refusal.
Result<std::size_t> end_processes(const std::vector<DWORD>& ids) {
  std::size_t ended = 0;
  std::string refused;
  for (const DWORD id : ids) {
    // Never the display itself, whatever a list may say.
    if (id == 0 || id == GetCurrentProcessId()) continue;
    HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, id);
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

// The process's id when it is a renderer, else 0.
DWORD renderer_id(ICoreWebView2ProcessInfo* process) {
  COREWEBVIEW2_PROCESS_KIND kind;
  INT32 id = 0;
  if (process == nullptr || FAILED(process->get_Kind(&kind)) ||
      kind != COREWEBVIEW2_PROCESS_KIND_RENDERER || FAILED(process->get_ProcessId(&id)) ||
      id <= 0) {
    return 0;
  }
  return static_cast<DWORD>(id);
}

// Whether the top document is among the frames a renderer draws.
bool draws_top_document(ICoreWebView2ProcessExtendedInfo* process) {
  ComPtr<ICoreWebView2FrameInfoCollection> frames;
  ComPtr<ICoreWebView2FrameInfoCollectionIterator> frame;
  if (FAILED(process->get_AssociatedFrameInfos(&frames)) || !frames ||
      FAILED(frames->GetIterator(&frame)) || !frame) {
    return false;
  }
  BOOL has = FALSE;
  // A page has a handful of frames; a list that never ends is not walked for ever.
  for (int seen = 0; seen < kFramesLooked && SUCCEEDED(frame->get_HasCurrent(&has)) && has;
       ++seen) {
    ComPtr<ICoreWebView2FrameInfo> info;
    COREWEBVIEW2_FRAME_KIND kind;
    if (SUCCEEDED(frame->GetCurrent(&info))) {
      ComPtr<ICoreWebView2FrameInfo2> info2;
      if (info) query(info, info2);
      if (info2 && SUCCEEDED(info2->get_FrameKind(&kind)) &&
          kind == COREWEBVIEW2_FRAME_KIND_MAIN_FRAME) {
        return true;
      }
    }
    BOOL more = FALSE;
    if (FAILED(frame->MoveNext(&more)) || !more) break;
  }
  return false;
}

}  // namespace

Result<std::size_t> end_renderers(ICoreWebView2Environment* environment) {
  if (environment == nullptr) return Failure{"ingen webbvy"};
  PELTO_ASSIGN_OR_RETURN(
      const ComPtr<ICoreWebView2Environment8> environment8,
      queried<ICoreWebView2Environment8>(ComPtr<ICoreWebView2Environment>(environment),
                                         "ICoreWebView2Environment8", engine_call_error));
  ComPtr<ICoreWebView2ProcessInfoCollection> processes;
  PELTO_RETURN_IF_ERROR(
      checked("GetProcessInfos", environment8->GetProcessInfos(&processes), engine_call_error));
  PELTO_RETURN_IF_ERROR(returned("GetProcessInfos", processes));
  UINT32 count = 0;
  PELTO_RETURN_IF_ERROR(checked("get_Count", processes->get_Count(&count), engine_call_error));
  std::vector<DWORD> renderers;
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<ICoreWebView2ProcessInfo> process;
    if (FAILED(processes->GetValueAtIndex(index, &process))) continue;
    if (const DWORD id = renderer_id(process.Get())) renderers.push_back(id);
  }
  return end_processes(renderers);
}

ComPtr<PageRendererEnding> PageRendererEnding::start(ICoreWebView2Environment* environment,
                                                     Finished finished) {
  const ComPtr<PageRendererEnding> ending =
      adopt(new PageRendererEnding(environment, std::move(finished)));
  ComPtr<ICoreWebView2Environment13> environment13;
  if (environment != nullptr) query(ComPtr<ICoreWebView2Environment>(environment), environment13);
  if (!environment13 || FAILED(environment13->GetProcessExtendedInfos(ending.Get()))) {
    ending->finish(end_renderers(environment));
  }
  return ending;
}

HRESULT STDMETHODCALLTYPE
PageRendererEnding::Invoke(HRESULT error, ICoreWebView2ProcessExtendedInfoCollection* processes) {
  if (!finished_) return S_OK;
  UINT32 count = 0;
  if (FAILED(error) || processes == nullptr || FAILED(processes->get_Count(&count))) {
    finish(end_renderers(environment_.Get()));
    return S_OK;
  }
  std::vector<DWORD> top;
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<ICoreWebView2ProcessExtendedInfo> process;
    ComPtr<ICoreWebView2ProcessInfo> info;
    if (FAILED(processes->GetValueAtIndex(index, &process)) || !process ||
        FAILED(process->get_ProcessInfo(&info))) {
      continue;
    }
    const DWORD id = renderer_id(info.Get());
    if (id != 0 && draws_top_document(process.Get())) top.push_back(id);
  }
  // A list that names no renderer of the top document tells nothing: the old way then.
  finish(top.empty() ? end_renderers(environment_.Get()) : end_processes(top));
  return S_OK;
}

void PageRendererEnding::finish(Result<std::size_t> result) {
  if (!finished_) return;
  const Finished finished = std::exchange(finished_, nullptr);
  finished(std::move(result));
}

}  // namespace pelto
