// A service worker that a page registers answers the page address in the till server's place,
// every reload included, the display's own: where the engine can be told to load past every
// worker, the display tells it so in each web view, and again after each renderer the web view has
// replaced, in case the engine keeps the setting with the renderer. What the engine refuses is
// told once for each web view; the display goes on without it.
#pragma once

#include <string>

#include "common/result.h"
#include "display/recovery/engine_faults.h"

namespace pelto {

class ServiceWorkerBypassReports {
 public:
  explicit ServiceWorkerBypassReports(EngineFaultLog& log) : log_(log) {}

  // A new web view: its refusal is told again.
  void web_view_created() { told_ = false; }
  // How one setting of the bypass ended.
  void finished(const Result<Done>& outcome);

 private:
  EngineFaultLog& log_;
  bool told_ = false;
};

}  // namespace pelto
