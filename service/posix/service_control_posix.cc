#include "service/service_control.h"

#include <systemd/sd-daemon.h>
#include <cerrno>
#include <csignal>

#include "common/system.h"
#include "service/service_status.h"
#include "service/supervise.h"

namespace pelto {

namespace {

// A signal handler may only touch lock-free atomics.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

std::atomic<std::atomic<bool>*> flag_for_signals{nullptr};

// The stop is the supervision's business; the handler only passes the request on.
void on_stop_signal(int) {
  std::atomic<bool>* flag = flag_for_signals.load();
  if (flag != nullptr) flag->store(true);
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
  // The handlers stay installed until the process ends, so their flag is never freed; a static
  // pointer keeps it reachable, which tells a leak checker that this is on purpose.
  static const StopFlag* const kept = new StopFlag(std::make_shared<std::atomic<bool>>(false));
  const StopFlag& stop = *kept;
  flag_for_signals.store(stop.get());
  if (Result<Done> installed = install_stop_handlers(); !installed) {
    return Failure{installed.error()};
  }
  // Without NOTIFY_SOCKET (not started by systemd) the notifications are no-ops.
  sd_notify(0, "READY=1");
  const Result<Done> supervised = supervise(entry_name, stop);
  if (!supervised) return ServiceEnd{supervised.error()};
  sd_notify(0, "STOPPING=1");
  return ServiceEnd{};
}

}  // namespace pelto
