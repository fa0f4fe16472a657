#include "display/page/service_worker_bypass.h"

namespace pelto {

void ServiceWorkerBypassReports::finished(const Result<Done>& outcome) {
  if (outcome || told_) return;
  told_ = true;
  log_.write("service workers kan inte förbigås (" + outcome.error() +
             ") - en service worker som en sida har registrerat kan svara i stället för kassans "
             "server");
}

}  // namespace pelto
