// Brings the page back from faults of the engine itself and from documents that are not the
// till's page while nobody reloads them. The watchdog script recovers from the till server's
// faults, but it runs inside the page's renderer: when that renderer dies or hangs, or the page
// holds its reloads back, only the display's own process is left to notice. This reports what
// the engine tells and what the page answers to the recovery schedule, and carries out its steps.
#pragma once

#include <functional>

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include "display/qt/zygote_watch_qt.h"
#include "display/recovery/engine_faults.h"
#include "display/recovery/page_probe.h"
#include "display/recovery/recovery_schedule.h"

class QWebEngineProfile;
class QWebEngineView;

namespace pelto {

// Makes a page of `profile` for `view`, configured as at start-up.
using PageMaker = std::function<QWebEnginePage*(QWebEngineProfile* profile, QWebEngineView* view)>;

class EngineRecovery final : public QObject {
 public:
  EngineRecovery(QWebEngineView& view, QWebEngineProfile& profile, const QUrl& page_address,
                 EngineFaults& faults, PageMaker make_page, PageStatusHook status);
  ~EngineRecovery() override;

 private:
  void watch(QWebEnginePage* page);
  void renderer_ended(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);
  // Whether a zygote is lost, told once, the first time it is seen.
  bool zygote_lost();
  // Carries out the schedule's steps until none is due.
  void act();
  void ask_the_page();
  void end_renderer();
  void reload_page();
  void replace_page();
  void restart();

  QWebEngineView& view_;
  QWebEngineProfile& profile_;
  const QUrl page_address_;
  const PageMaker make_page_;
  RecoverySchedule schedule_;
  QWebEnginePage* page_ = nullptr;
  QTimer timer_;
  ZygoteWatch zygotes_{kProbeDeadline};
  bool zygote_told_ = false;
  // Tells the answers of a page from those of one it replaced, whose callbacks may still come.
  unsigned page_generation_ = 0;
  bool acting_ = false;
};

}  // namespace pelto
