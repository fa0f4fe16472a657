#include "display/qt/engine_recovery_qt.h"

#include <signal.h>
#include <sys/types.h>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include <QByteArray>
#include <QJsonDocument>
#include <QPointer>
#include <QVariant>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "common/system.h"
#include "display/qt/restart_in_place_qt.h"

namespace pelto {

namespace {

using Clock = std::chrono::steady_clock;

// The schedule wants a tick at least once a second.
constexpr int kTickMs = 1000;

// The progress that Qt gives a navigation at its start, before any document of its has loaded.
constexpr int kStartProgress = 10;

// How Qt tells a renderer's end, or null where it names none: then the renderer never ran, and
// Qt passes the engine's launch failure (-1, with exit code 1002) through as it is.
const char* way_of_ending(QWebEnginePage::RenderProcessTerminationStatus status) {
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
      return "ended normally";
    case QWebEnginePage::AbnormalTerminationStatus:
      return "ended abnormally";
    case QWebEnginePage::CrashedTerminationStatus:
      return "crashed";
    case QWebEnginePage::KilledTerminationStatus:
      return "killed";
  }
  return nullptr;
}

std::string termination_text(QWebEnginePage::RenderProcessTerminationStatus status, int code) {
  const char* way = way_of_ending(status);
  const std::string what = way ? way : "status " + std::to_string(static_cast<int>(status));
  return what + ", exit code " + std::to_string(code);
}

}  // namespace

EngineRecovery::EngineRecovery(QWebEngineView& view, QWebEngineProfile& profile,
                               const QUrl& page_address, EngineFaults& faults, PageMaker make_page,
                               PageStatusHook status)
    : view_(view),
      profile_(profile),
      page_address_(page_address),
      make_page_(std::move(make_page)),
      schedule_(faults, page_address.toString(QUrl::FullyEncoded).toStdString(), std::move(status),
                QuestionsDuringNavigation::answered_by_the_document_shown) {
  schedule_.web_view_created(Clock::now());
  watch(view_.page());
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    zygote_lost();
    act();
  });
  timer_.start();
}

EngineRecovery::~EngineRecovery() {
  if (page_) disconnect(page_, nullptr, this, nullptr);
}

void EngineRecovery::watch(QWebEnginePage* page) {
  page_ = page;
  ++page_generation_;
  connect(page, &QWebEnginePage::renderProcessTerminated, this, &EngineRecovery::renderer_ended);
  connect(page, &QWebEnginePage::loadStarted, this, [this] {
    schedule_.navigation_started(Clock::now());
    act();
  });
  // Qt 6.4 tells of no commit. A load that ends, in success or not, leaves the document to ask;
  // so does a document that has begun to load, which the engine counts above the 10 % that it
  // gives a navigation at its start (a document that loops in its first script never ends its
  // load, and must still be asked to be found hung).
  connect(page, &QWebEnginePage::loadFinished, this, [this] {
    schedule_.document_arrived(Clock::now());
    act();
  });
  connect(page, &QWebEnginePage::loadProgress, this, [this](int progress) {
    if (progress > kStartProgress) schedule_.document_arrived(Clock::now());
  });
}

void EngineRecovery::renderer_ended(QWebEnginePage::RenderProcessTerminationStatus status,
                                    int exit_code) {
  // Without root the renderer ends with its zygote, and the engine calls that a normal end.
  if (!zygote_lost()) {
    const EngineFault fault =
        way_of_ending(status) ? EngineFault::renderer_ended : EngineFault::renderer_not_started;
    schedule_.fault(fault, termination_text(status, exit_code), Clock::now());
  }
  act();
}

bool EngineRecovery::zygote_lost() {
  if (zygote_told_) return true;
  const std::optional<std::string> lost = zygotes_.lost();
  if (!lost) return false;
  zygote_told_ = true;
  schedule_.fault(EngineFault::zygote_lost, *lost, Clock::now());
  return true;
}

void EngineRecovery::act() {
  // A step's own signals (a load tells of its start at once) come back here: the loop below
  // asks again after each step anyway.
  if (acting_) return;
  acting_ = true;
  const struct Leaving {
    bool& acting;
    ~Leaving() { acting = false; }
  } done{acting_};
  // Each step is carried out before the next is asked for; the schedule gives none twice.
  for (;;) {
    switch (schedule_.next(Clock::now())) {
      case RecoveryStep::none:
        return;
      case RecoveryStep::ask_page:
        ask_the_page();
        break;
      case RecoveryStep::end_renderer:
        end_renderer();
        break;
      case RecoveryStep::reload_page:
        reload_page();
        break;
      case RecoveryStep::recreate_web_view:
        replace_page();
        break;
      case RecoveryStep::restart_display:
        restart();
        break;
    }
  }
}

void EngineRecovery::ask_the_page() {
  const QPointer<EngineRecovery> self(this);
  const unsigned generation = page_generation_;
  page_->runJavaScript(
      QString::fromUtf8(kPageQuestion), QWebEngineScript::ApplicationWorld,
      [self, generation](const QVariant& value) {
        EngineRecovery* const recovery = self.data();
        if (recovery == nullptr || generation != recovery->page_generation_) return;
        // A call without a value is no answer of the page's.
        if (!value.isValid()) return;
        const QByteArray json = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
        recovery->schedule_.page_answered(parse_page_answer(json.toStdString()), Clock::now());
        recovery->act();
      });
}

void EngineRecovery::end_renderer() {
  const qint64 pid = page_->renderProcessPid();
  std::string failure;
  if (pid <= 0) {
    failure = "pid unknown";
  } else if (kill(static_cast<pid_t>(pid), SIGKILL) != 0) {
    failure =
        "pid " + std::to_string(pid) + ": " + system_error_text(static_cast<std::uint32_t>(errno));
  } else {
    return;  // its end comes back through renderProcessTerminated, which brings the page back
  }
  schedule_.fault(EngineFault::renderer_not_ended, failure, Clock::now());
}

void EngineRecovery::reload_page() {
  // A reload that bypasses the cache bypasses the page's service workers too, so that a worker
  // that answers for the page address cannot keep the till's server away. Elsewhere (another
  // origin, the start document) the page address is loaded.
  if (page_->url().adjusted(QUrl::StripTrailingSlash) ==
      page_address_.adjusted(QUrl::StripTrailingSlash)) {
    page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
  } else {
    page_->load(page_address_);
  }
}

// The engine's counterpart of a new web view: a new page in the same view and profile, so that a
// renderer that could not be ended is left behind with the old page.
void EngineRecovery::replace_page() {
  QWebEnginePage* old_page = page_;
  disconnect(old_page, nullptr, this, nullptr);
  QWebEnginePage* page = make_page_(&profile_, &view_);
  view_.setPage(page);
  old_page->deleteLater();
  watch(page);
  schedule_.web_view_created(Clock::now());
  page_->load(page_address_);
}

void EngineRecovery::restart() {
  const Result<Done> restarted = restart_in_place();
  schedule_.fault(EngineFault::renderer_not_started, restarted.error(), Clock::now());
}

}  // namespace pelto
