// Service mode: the host under the system's service manager.
#pragma once

#include <string>

#include "result.h"

namespace pelto {

// Runs the entry as a service until the service manager stops it. Fails with the text for the
// dispatcher failure message when the host cannot run as a service.
Result<Done> run_as_service(const std::string& entry_name);

}  // namespace pelto
