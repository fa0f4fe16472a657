#include "display/win32/engine_recovery_win32.h"

#include <commctrl.h>
#include <objbase.h>

#include <functional>
#include <string>
#include <utility>

#include "common/win32/text_win32.h"
#include "display/win32/renderer_ending_win32.h"
#include "display/win32/webview2/com_object_win32.h"
#include "display/win32/webview2/completion_handler_win32.h"
#include "display/win32/webview2/webview2_call_win32.h"

namespace pelto {

using Microsoft::WRL::ComPtr;

// Passes the web view's ProcessFailed on to the recovery while it listens; the runtime may hold
// the listener for a while after the web view is released, so the recovery lets go of it first.
class ProcessFailedListener final : public ComObject<ICoreWebView2ProcessFailedEventHandler> {
 public:
  static ComPtr<ProcessFailedListener> make(EngineRecovery& recovery) {
    return adopt(new ProcessFailedListener(recovery));
  }
  void stop() { recovery_ = nullptr; }

  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*,
                                   ICoreWebView2ProcessFailedEventArgs* args) override {
    if (recovery_ != nullptr && args != nullptr) recovery_->process_failed(args);
    return S_OK;
  }

 private:
  explicit ProcessFailedListener(EngineRecovery& recovery) : recovery_(&recovery) {}
  EngineRecovery* recovery_;
};

// Passes one event of the web view or its environment on while it listens, as the listener above.
template <typename Handler, typename Sender, typename Args>
class Listener : public ComObject<Handler> {
 public:
  using Heard = std::function<void(Args*)>;
  void stop() { heard_ = nullptr; }

  HRESULT STDMETHODCALLTYPE Invoke(Sender*, Args* args) override {
    if (heard_ && args != nullptr) heard_(args);
    return S_OK;
  }

 protected:
  explicit Listener(Heard heard) : heard_(std::move(heard)) {}

 private:
  Heard heard_;
};

class BrowserExitedListener final
    : public Listener<ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment,
                      ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  static ComPtr<BrowserExitedListener> make(Heard heard) {
    return adopt(new BrowserExitedListener(std::move(heard)));
  }

 private:
  using Listener::Listener;
};

template <typename Handler, typename Args>
class NavigationListener final : public Listener<Handler, ICoreWebView2, Args> {
 public:
  using Heard = typename Listener<Handler, ICoreWebView2, Args>::Heard;
  static ComPtr<NavigationListener> make(Heard heard) {
    return adopt(new NavigationListener(std::move(heard)));
  }

 private:
  explicit NavigationListener(Heard heard)
      : Listener<Handler, ICoreWebView2, Args>(std::move(heard)) {}
};

// The top document's navigations: where one starts, and where its document has arrived (or it
// ended without one). A web view that takes no listener leaves the probe as it was: asking.
struct NavigationListeners {
  ComPtr<NavigationListener<ICoreWebView2NavigationStartingEventHandler,
                            ICoreWebView2NavigationStartingEventArgs>>
      starting;
  ComPtr<NavigationListener<ICoreWebView2ContentLoadingEventHandler,
                            ICoreWebView2ContentLoadingEventArgs>>
      loading;
  ComPtr<NavigationListener<ICoreWebView2NavigationCompletedEventHandler,
                            ICoreWebView2NavigationCompletedEventArgs>>
      completed;

  void stop() {
    starting->stop();
    loading->stop();
    completed->stop();
  }
};

namespace {

// The display window's own subclass for the recovery's timers; the web view's is 1.
constexpr UINT_PTR kSubclassId = 2;
constexpr UINT_PTR kScheduleTimer = 0x5045;
// A renderer's end, a new web view's wait for the data folder: carried out from the loop.
constexpr UINT_PTR kSoonTimer = 0x5046;
// The schedule wants to be asked at least once a second.
constexpr UINT kScheduleTick = 1000;
// The most steps carried out at one go; the schedule gives one at a time and then none.
constexpr int kStepsAtOnce = 8;
// The runtime tells that the browser that went has let go of the data folder once its last
// process has ended, which takes a second or two; a runtime that does not tell within this is
// not waited for longer, and the new web view is tried anyway (and tried again later if the folder
// is still taken).
constexpr std::chrono::seconds kBrowserExitBound{10};

template <typename Args>
std::uint64_t navigation_id(Args* args) {
  UINT64 id = 0;
  return SUCCEEDED(args->get_NavigationId(&id)) ? id : 0;
}

std::chrono::steady_clock::time_point now() {
  return std::chrono::steady_clock::now();
}

EngineFault fault_of(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The web view has gone to its closed state: only a new one shows a page again.
      return EngineFault::browser_ended;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // The runtime has put its own error page in, without the watchdog.
      return EngineFault::renderer_ended;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return EngineFault::page_unresponsive;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      return EngineFault::frame_renderer_ended;
    default:
      // GPU, utility, sandbox helper, plug-in and unknown processes: the runtime documents that
      // it starts the GPU process and the utility processes again by itself, and the page lives
      // on; nothing for the display to do but tell of it.
      return EngineFault::helper_ended;
  }
}

const char* process_name(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED:
      return "utility";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED:
      return "sandbox helper";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
      return "GPU";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED:
      return "PPAPI plugin";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED:
      return "PPAPI broker";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED:
      return "okänd process";
    default:
      return nullptr;  // the line itself names the renderer or the browser
  }
}

const char* reason_name(COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE:
      return "unresponsive";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
      return "terminated";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
      return "crashed";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED:
      return "launch failed";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
      return "out of memory";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_PROFILE_DELETED:
      return "profile deleted";
    default:
      return nullptr;
  }
}

// The runtime's own account, for the line: which helper, its description, exit code and reason,
// as far as this runtime tells them (the second interface came later).
std::string detail_of(ICoreWebView2ProcessFailedEventArgs* args,
                      COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  std::string detail;
  const auto add = [&detail](const std::string& part) {
    if (part.empty()) return;
    detail += (detail.empty() ? "" : ", ") + part;
  };
  if (const char* name = process_name(kind)) add(name);
  ComPtr<ICoreWebView2ProcessFailedEventArgs2> args2;
  query(ComPtr<ICoreWebView2ProcessFailedEventArgs>(args), args2);
  if (!args2) return detail;
  LPWSTR description = nullptr;
  if (SUCCEEDED(args2->get_ProcessDescription(&description)) && description != nullptr) {
    add(to_utf8(description));
    CoTaskMemFree(description);
  }
  int exit_code = 0;
  if (SUCCEEDED(args2->get_ExitCode(&exit_code))) add("exit code: " + std::to_string(exit_code));
  COREWEBVIEW2_PROCESS_FAILED_REASON reason;
  if (SUCCEEDED(args2->get_Reason(&reason))) {
    if (const char* name = reason_name(reason)) add(name);
  }
  return detail;
}

}  // namespace

EngineRecovery::EngineRecovery(HWND window, WebViewSpec spec, EngineFaults& faults)
    : window_(window),
      spec_(std::move(spec)),
      log_(faults.log()),
      schedule_(faults, spec_.page_address, spec_.page_status,
                QuestionsDuringNavigation::held_for_the_new_document),
      bypass_reports_(log_),
      bypass_([this](const Result<Done>& outcome) { bypass_reports_.finished(outcome); }) {}

EngineRecovery::~EngineRecovery() {
  KillTimer(window_, kScheduleTimer);
  KillTimer(window_, kSoonTimer);
  if (subclassed_) RemoveWindowSubclass(window_, window_message, kSubclassId);
  // The browser's end is of no interest any more; the web view is closed last.
  release_environment();
  release();
}

Result<Done> EngineRecovery::start() {
  PELTO_RETURN_IF_ERROR(create(QuitWhileCreating::fails));
  subclassed_ = SetWindowSubclass(window_, window_message, kSubclassId,
                                  reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  SetTimer(window_, kScheduleTimer, kScheduleTick, nullptr);
  return Done{};
}

Result<Done> EngineRecovery::create(QuitWhileCreating quit) {
  creating_ = true;
  Result<std::unique_ptr<DisplayWebView>> created = make_web_view(
      window_, spec_.start_address, spec_.watchdog_script, spec_.data_folder, log_, quit);
  creating_ = false;
  PELTO_ASSIGN_OR_RETURN(web_view_, std::move(created));
  ICoreWebView2* view = web_view_->web_view();
  bypass_reports_.web_view_created();
  bypass_again_ = false;
  bypass_.start(ComPtr<ICoreWebView2>(view), now());
  listener_ = ProcessFailedListener::make(*this);
  if (FAILED(view->add_ProcessFailed(listener_.Get(), &failed_token_))) {
    // Without it the display would not hear of a renderer's or the browser's end; the probe
    // still finds a page that stands still.
    listener_->stop();
    listener_.Reset();
  }
  // The first navigation (the start document) was asked for inside the creation; the runtime
  // raises its events from the dispatching afterwards, to these listeners.
  navigation_listeners_ = std::make_unique<NavigationListeners>();
  navigation_listeners_->starting = decltype(NavigationListeners::starting)::InterfaceType::make(
      [this](ICoreWebView2NavigationStartingEventArgs* args) {
        navigation_started(navigation_id(args));
      });
  navigation_listeners_->loading = decltype(NavigationListeners::loading)::InterfaceType::make(
      [this](ICoreWebView2ContentLoadingEventArgs* args) {
        document_arrived(navigation_id(args));
      });
  navigation_listeners_->completed = decltype(NavigationListeners::completed)::InterfaceType::make(
      [this](ICoreWebView2NavigationCompletedEventArgs* args) {
        navigation_completed(navigation_id(args));
      });
  EventRegistrationToken token;
  view->add_NavigationStarting(navigation_listeners_->starting.Get(), &token);
  view->add_ContentLoading(navigation_listeners_->loading.Get(), &token);
  view->add_NavigationCompleted(navigation_listeners_->completed.Get(), &token);
  navigation_ = 0;
  // The browser's end is told on the environment, whose registration outlives the web view.
  environment_.Reset();
  query(ComPtr<ICoreWebView2Environment>(web_view_->environment()), environment_);
  browser_exited_ = false;
  exit_wait_until_.reset();
  if (environment_) {
    exited_listener_ = BrowserExitedListener::make(
        [this](ICoreWebView2BrowserProcessExitedEventArgs*) { browser_exited(); });
    if (FAILED(environment_->add_BrowserProcessExited(exited_listener_.Get(), &exited_token_))) {
      exited_listener_->stop();
      exited_listener_.Reset();
      environment_.Reset();
    }
  }
  // The answers to a page's requests (contain_page) came with the creation, on this web view as
  // on the first.
  schedule_.web_view_created(now());
  unresponsive_.reset();
  question_.Reset();
  return Done{};
}

void EngineRecovery::release() {
  if (listener_) {
    listener_->stop();
    if (web_view_) web_view_->web_view()->remove_ProcessFailed(failed_token_);
    listener_.Reset();
  }
  // The runtime lets go of the web view's listeners with the web view.
  if (navigation_listeners_) navigation_listeners_->stop();
  navigation_listeners_.reset();
  if (ending_) ending_->stop();
  ending_.Reset();
  bypass_.stop();
  bypass_again_ = false;
  question_.Reset();
  navigation_ = 0;
  web_view_.reset();
}

void EngineRecovery::release_environment() {
  if (exited_listener_) {
    exited_listener_->stop();
    environment_->remove_BrowserProcessExited(exited_token_);
    exited_listener_.Reset();
  }
  environment_.Reset();
}

LRESULT CALLBACK EngineRecovery::window_message(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  if (message == WM_TIMER && (wparam == kScheduleTimer || wparam == kSoonTimer)) {
    if (wparam == kSoonTimer) KillTimer(window, kSoonTimer);
    reinterpret_cast<EngineRecovery*>(data)->advance();
    return 0;
  }
  if (message == WM_DESTROY) RemoveWindowSubclass(window, window_message, kSubclassId);
  return DefSubclassProc(window, message, wparam, lparam);
}

void EngineRecovery::process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  const std::string detail = detail_of(args, kind);
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
    runtime_finds_unresponsive(detail);
  } else {
    schedule_.fault(fault_of(kind), detail, now());
  }
  // The page's new renderer may not have the old one's setting.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) bypass_again_ = true;
  // Never from inside the runtime's own call: the steps come from the loop.
  SetTimer(window_, kSoonTimer, 0, nullptr);
}

void EngineRecovery::navigation_started(std::uint64_t id) {
  // An answer that has come is the document's that is still shown; the question still out waits
  // for the new document now: it says nothing of a hang.
  take_answer();
  navigation_ = id == 0 ? 1 : id;
  question_.Reset();
  schedule_.navigation_started(now());
}

void EngineRecovery::document_arrived(std::uint64_t id) {
  // A navigation that a newer one replaced tells nothing of the newer one.
  if (navigation_ == 0 || (id != 0 && id != navigation_)) return;
  navigation_ = 0;
  unresponsive_.reset();
  schedule_.document_arrived(now());
}

void EngineRecovery::navigation_completed(std::uint64_t id) {
  if (navigation_ == 0 || (id != 0 && id != navigation_)) return;
  // No ContentLoading came for it: the document shown has stayed.
  navigation_ = 0;
  unresponsive_.reset();
  schedule_.navigation_ended_without_document(now());
}

void EngineRecovery::browser_exited() {
  browser_exited_ = true;
  // A new web view that waits for the folder goes ahead now.
  if (recreation_waits_) SetTimer(window_, kSoonTimer, 0, nullptr);
}

void EngineRecovery::advance() {
  if (creating_) return;  // the creation's waits dispatch the loop's messages too
  if (recreation_waits_) {
    recreate_when_the_folder_is_free();
    if (recreation_waits_) return;
  }
  take_answer();
  // Before the reload that a renderer's end is answered with.
  if (bypass_again_ && web_view_) {
    bypass_again_ = false;
    bypass_.start(ComPtr<ICoreWebView2>(web_view_->web_view()), now());
  }
  bypass_.check_answered(now());
  // The runtime holds a question to the page until the new document is there, however long the
  // server takes: the navigation is told again as long as it waits, so that no question counts.
  if (navigation_ != 0) schedule_.navigation_started(now());
  for (int step = 0; step < kStepsAtOnce && !creating_ && !recreation_waits_; ++step) {
    const RecoveryStep due = schedule_.next(now());
    if (due == RecoveryStep::none) return;
    carry_out(due);
  }
}

void EngineRecovery::take_answer() {
  if (!question_ || !question_->done()) return;
  const ComPtr<ScriptAnswer> answered = std::exchange(question_, nullptr);
  // A call that came back failed says nothing; the deadline finds a hang.
  if (SUCCEEDED(answered->error())) {
    unresponsive_.reset();
    schedule_.page_answered(parse_page_answer(to_utf8(answered->value().c_str())), now());
  }
}

void EngineRecovery::carry_out(RecoveryStep step) {
  switch (step) {
    case RecoveryStep::none:
      return;
    case RecoveryStep::ask_page:
      ask_the_page();
      return;
    case RecoveryStep::end_renderer:
      end_renderer();
      return;
    case RecoveryStep::reload_page:
      reload_page();
      return;
    case RecoveryStep::recreate_web_view:
      begin_recreation();
      return;
    case RecoveryStep::restart_display:
      return;  // given only where the engine runs inside the display's process (Qt)
  }
}

void EngineRecovery::ask_the_page() {
  // It would only wait for the document on its way.
  if (!web_view_ || navigation_ != 0) return;
  question_ = ScriptAnswer::make();
  asked_at_ = now();
  if (FAILED(
          web_view_->web_view()->ExecuteScript(to_wide(kPageQuestion).c_str(), question_.Get()))) {
    // The web view takes no script at all: its browser is gone, of which ProcessFailed tells;
    // the question's deadline finds anything else.
    question_.Reset();
  }
}

void EngineRecovery::runtime_finds_unresponsive(const std::string& detail) {
  // A renderer being ended already, or no web view: nothing to add.
  if (ending_ || !web_view_) return;
  const auto unanswered =
      question_ && !question_->done() ? now() - asked_at_ : std::chrono::steady_clock::duration{};
  if (!unresponsive_.report(now(), unanswered)) return;
  question_.Reset();
  schedule_.fault(EngineFault::page_unresponsive, detail, now());
}

void EngineRecovery::end_renderer() {
  question_.Reset();
  if (ending_) {
    // The runtime never answered the last time: the old way, which needs no answer.
    ending_->stop();
    ending_.Reset();
    renderer_ending_finished(end_renderers(web_view_ ? web_view_->environment() : nullptr));
    return;
  }
  // The runtime tells of the end with its ProcessFailed, which the schedule answers with the
  // page loaded again.
  const ComPtr<PageRendererEnding> ending = PageRendererEnding::start(
      web_view_ ? web_view_->environment() : nullptr,
      [this](const Result<std::size_t>& ended) { renderer_ending_finished(ended); });
  if (!ending->finished()) ending_ = ending;
}

void EngineRecovery::renderer_ending_finished(const Result<std::size_t>& ended) {
  ending_.Reset();
  if (ended) return;
  schedule_.fault(EngineFault::renderer_not_ended, ended.error(), now());
  SetTimer(window_, kSoonTimer, 0, nullptr);
}

void EngineRecovery::reload_page() {
  if (!web_view_) return;
  // A failure means the browser is gone, of which ProcessFailed tells.
  web_view_->web_view()->Navigate(to_wide(spec_.page_address).c_str());
}

void EngineRecovery::begin_recreation() {
  // The old web view goes at once; its environment stays until its browser has let go of the
  // data folder, which the new one is to use, or until the bound.
  release();
  recreation_waits_ = true;
  exit_wait_until_ = now() + kBrowserExitBound;
  recreate_when_the_folder_is_free();
}

void EngineRecovery::recreate_when_the_folder_is_free() {
  if (environment_ && !browser_exited_ && now() < *exit_wait_until_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*exit_wait_until_ - now());
    SetTimer(window_, kSoonTimer, static_cast<UINT>(left.count()), nullptr);
    return;
  }
  recreation_waits_ = false;
  release_environment();
  exit_wait_until_.reset();
  // A quit message meanwhile ends the display, as in the running loop.
  Result<Done> created = create(QuitWhileCreating::ends_display);
  if (!created) schedule_.fault(EngineFault::recreation_failed, created.error(), now());
  SetTimer(window_, kSoonTimer, 0, nullptr);
}

}  // namespace pelto
