// Starting the child: the platform's half of the supervision.
#pragma once

#include <memory>
#include <string>

#include "host_log.h"
#include "result.h"
#include "supervisor.h"

namespace pelto {

// Resolves the entry and starts its program with the null device as standard input and the
// host log as standard output and standard error, in the data folder, with PELTO_SERVICE set.
// Writes the "startar" line just before the process is created.
Result<std::unique_ptr<Child>> start_child(const std::string& entry_name, HostLog& log);

}  // namespace pelto
