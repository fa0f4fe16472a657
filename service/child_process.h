// Starting the child: the platform's half of the supervision (posix/, win32/).
#pragma once

#include <memory>

#include "common/result.h"
#include "service/host_log.h"
#include "service/service_table.h"
#include "service/supervisor.h"

namespace pelto {

// Starts the program of `spec` with the null device as standard input and the host log as
// standard output and standard error, in the working folder and with the extra environment that
// `spec` names.
// Fails with "{}: {}", the program and the system's description of the error.
Result<std::unique_ptr<Child>> start_child(const LaunchSpec& spec, const HostLog& log);

}  // namespace pelto
