// The display's answer on Windows to the faults of its own web engine and to a page that nobody
// brings back. The watchdog script recovers from the till server's faults, but it lives in the
// page's renderer: when that renderer ends or hangs, or the browser behind the web view goes, the
// runtime's events and the page's answers to a question put now and then tell of it here. The
// portable RecoverySchedule decides; this reports the events to it and carries out its steps,
// from a timer on the display window, which stays for good.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/result.h"
#include "display/page/service_worker_bypass.h"
#include "display/page/web_view_setup.h"
#include "display/recovery/engine_faults.h"
#include "display/recovery/recovery_schedule.h"
#include "display/recovery/runtime_reports.h"
#include "display/win32/renderer_ending_win32.h"
#include "display/win32/service_worker_bypass_win32.h"
#include "display/win32/web_view_win32.h"
#include "display/win32/webview2/completion_handler_win32.h"

namespace pelto {

class ProcessFailedListener;
struct NavigationListeners;
class BrowserExitedListener;

class EngineRecovery {
 public:
  EngineRecovery(HWND window, WebViewSpec spec, EngineFaults& faults);
  // Releases the web view, which closes it, and stops every timer.
  ~EngineRecovery();
  EngineRecovery(const EngineRecovery&) = delete;
  EngineRecovery& operator=(const EngineRecovery&) = delete;

  // Creates the first web view and starts watching it; the failure is the fatal report's.
  Result<Done> start();

  // The runtime's ProcessFailed, from the listener on the current web view.
  void process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  // The top document's navigations, from the listeners on the current web view: while one is on
  // its way, the page's question would wait for the new document, so none is asked.
  void navigation_started(std::uint64_t id);
  void document_arrived(std::uint64_t id);
  // The navigation has ended; without its document, if none arrived before.
  void navigation_completed(std::uint64_t id);
  // The environment's BrowserProcessExited: the browser's data folder is free again.
  void browser_exited();

 private:
  static LRESULT CALLBACK window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR id, DWORD_PTR data);
  Result<Done> create(QuitWhileCreating quit);
  void release();
  void release_environment();
  // Reports the page's answer, if one has come, and carries out the steps that are due.
  void advance();
  // Reports the page's answer to the schedule, if one has come.
  void take_answer();
  void carry_out(RecoveryStep step);
  void ask_the_page();
  void runtime_finds_unresponsive(const std::string& detail);
  void end_renderer();
  void renderer_ending_finished(const Result<std::size_t>& ended);
  void reload_page();
  void begin_recreation();
  void recreate_when_the_folder_is_free();

  HWND window_;
  WebViewSpec spec_;
  // Where each web view tells what its page was refused.
  EngineFaultLog& log_;
  RecoverySchedule schedule_;
  std::unique_ptr<DisplayWebView> web_view_;
  Microsoft::WRL::ComPtr<ProcessFailedListener> listener_;
  EventRegistrationToken failed_token_{};
  std::unique_ptr<NavigationListeners> navigation_listeners_;
  UnresponsiveReports unresponsive_;
  Microsoft::WRL::ComPtr<ScriptAnswer> question_;
  std::chrono::steady_clock::time_point asked_at_{};
  Microsoft::WRL::ComPtr<PageRendererEnding> ending_;
  // The top document's navigation that is on its way, 0 when its document is there.
  std::uint64_t navigation_ = 0;
  // The environment of the current web view, or of the one whose browser went, kept until that
  // browser has let go of the data folder (BrowserProcessExited) so that its event still comes.
  Microsoft::WRL::ComPtr<ICoreWebView2Environment5> environment_;
  Microsoft::WRL::ComPtr<BrowserExitedListener> exited_listener_;
  EventRegistrationToken exited_token_{};
  bool browser_exited_ = false;
  std::optional<std::chrono::steady_clock::time_point> exit_wait_until_;
  // Set while a new web view waits for the old browser to let go of the data folder.
  bool recreation_waits_ = false;
  // Set while a web view is being created, whose waits dispatch the timers' messages too.
  bool creating_ = false;
  // The page's loads past every service worker: set in each web view, and again (from the loop)
  // after each renderer the web view replaced.
  ServiceWorkerBypassReports bypass_reports_;
  ServiceWorkerBypass bypass_;
  bool bypass_again_ = false;
  bool subclassed_ = false;
};

}  // namespace pelto
