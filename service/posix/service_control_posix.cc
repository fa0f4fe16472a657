#include "service/service_control.h"

#include <systemd/sd-daemon.h>
#include <cerrno>
#include <csignal>

#include "common/system.h"
#include "service/service_status.h"
#include "service/system_supervision.h"

namespace pelto {

namespace {

// A signal handler may only touch lock-free atomics.
static_assert(StopFlag::is_always_lock_free);

// The stop is the supervision's business; the handler only passes the request on.
void on_stop_signal(int) {
  service_stop_flag().store(true);
}

Result<Done> install_stop_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT}) {
    if (sigaction(signal_number, &action, nullptr) != 0) {
      return Failure{system_error_text(static_cast<std::uint32_t>(errno))};
    }
  }
  return Done{};
}

}  // namespace

Result<ServiceEnd> run_as_service(const std::string& entry_name) {
  if (Result<Done> installed = install_stop_handlers(); !installed) {
    return Failure{installed.error()};
  }
  // Without NOTIFY_SOCKET (not started by systemd) the notifications are no-ops.
  sd_notify(0, "READY=1");
  const Result<Done> supervised = supervise(entry_name, &service_stop_flag());
  if (!supervised) return ServiceEnd{supervised.error()};
  sd_notify(0, "STOPPING=1");
  return ServiceEnd{};
}

}  // namespace pelto
