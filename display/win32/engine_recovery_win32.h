// The display's answer on Windows to the faults of its own web engine. The watchdog script brings
// the page back from the till server's faults, but it lives in the page's renderer: when that
// renderer ends or hangs, or the browser behind the web view goes, the runtime's ProcessFailed
// event and a question put to the page now and then tell of it here. EngineFaults decides; this
// carries out its answer with timers on the display window, which stays for good.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <chrono>
#include <memory>

#include "common/result.h"
#include "display/engine_faults.h"
#include "display/page_probe.h"
#include "display/web_view_setup.h"
#include "display/win32/completion_handler_win32.h"
#include "display/win32/web_view_win32.h"

namespace pelto {

class ProcessFailedListener;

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

 private:
  static LRESULT CALLBACK window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR id, DWORD_PTR data);
  Result<Done> create();
  void release();
  void carry_out(const EngineResponse& response);
  void timer_fired(UINT_PTR timer);
  void ask_the_page();
  void end_renderer();
  void reload_page();
  void recreate_web_view();

  HWND window_;
  WebViewSpec spec_;
  EngineFaults& faults_;
  std::unique_ptr<DisplayWebView> web_view_;
  Microsoft::WRL::ComPtr<ProcessFailedListener> listener_;
  EventRegistrationToken failed_token_{};
  PageProbe probe_;
  Microsoft::WRL::ComPtr<ScriptAnswer> question_;
  // The reload or the new web view that a timer is waiting for; nothing is asked meanwhile.
  EngineAction pending_ = EngineAction::none;
  // Set while a web view is being created, whose waits dispatch the timers' messages too.
  bool creating_ = false;
  bool subclassed_ = false;
};

}  // namespace pelto
