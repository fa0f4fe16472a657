// Starting the child: the platform's half of the supervision (posix/, win32/).
#pragma once

#include <memory>

#include "common/result.h"
#include "service/host_log.h"
#include "service/service_table.h"
#include "service/supervision_loop.h"

namespace pelto {

// What becomes of the program when the host ends without a stop (killed, crashed).
enum class ChildLifetime {
  // Console mode: the program goes on running, as a program started from a prompt would.
  outlives_host,
  // Service mode: the program and everything it started end with the host, so that no program
  // runs unsupervised and a restarted service begins clean. On Windows the child's job ends it;
  // on Linux the service manager ends the unit's control group.
  ends_with_host,
};

// Starts the program of `spec` with the null device as standard input and the host log as
// standard output and standard error, in the working folder and with the extra environment that
// `spec` names.
// Fails with "{}: {}", the program and the system's description of the error.
Result<std::unique_ptr<Child>> start_child(const LaunchSpec& spec, const HostLog& log,
                                           ChildLifetime lifetime);

}  // namespace pelto
