#include "service/host_process.h"

#include <csignal>

namespace pelto {

void prepare_host_process() {
  // A write to a closed pipe (standard error read by nobody) fails with EPIPE instead of
  // ending the host with SIGPIPE, so that the exit codes hold whatever the streams are.
  std::signal(SIGPIPE, SIG_IGN);
  // With SIGCHLD ignored, as a parent may leave it, the system reaps children by itself and
  // their exit statuses are lost to waitpid.
  std::signal(SIGCHLD, SIG_DFL);
  // A blocked mask is inherited across exec; the stop signals must reach their handlers.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace pelto
