#include "service/service_control.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/system.h"
#include "common/utf8.h"
#include "service/posix/notice_socket_posix.h"
#include "service/service_manager_notices.h"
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

void report(std::optional<std::string> failure) {
  if (failure) write_standard_error(with_replacement_characters(*failure));
}

}  // namespace

Result<ServiceEnd> run_as_service(const std::string& entry_name) {
  if (Result<Done> installed = install_stop_handlers(); !installed) {
    return Failure{installed.error()};
  }
  // Without NOTIFY_SOCKET (not started by systemd) nothing is sent.
  ServiceManagerNotices notices(
      notice_address(environment_variable(kNotifySocketVariable), kNoticeAddressCapacity),
      send_notice);
  // The manager watches the host, not the programs it starts: a till server that speaks the same
  // protocol must not tell the manager that the service is ready or stopping. Nothing has started
  // a thread yet, so the environment can still be changed.
  unsetenv(kNotifySocketVariable);
  report(notices.ready());
  const Result<Done> supervised = supervise(entry_name, &service_stop_flag());
  if (!supervised) return ServiceEnd{supervised.error()};
  report(notices.stopping());
  return ServiceEnd{};
}

}  // namespace pelto
