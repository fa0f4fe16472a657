// Service mode: the host under the system's service manager.
#pragma once

#include <optional>
#include <string>

#include "common/result.h"

namespace pelto {

// How a service run ended, as far as the process itself still has to report it.
struct ServiceEnd {
  // Set when the host log could not be opened and only the process can say so (a Linux service
  // manager learns it from standard error and the exit code; the Windows service control manager
  // has been told through the service's last status already).
  std::optional<std::string> log_failure;
};

// Runs the entry as a service until the service manager stops it. Fails with the text for the
// dispatcher failure message when the host cannot run as a service.
Result<ServiceEnd> run_as_service(const std::string& entry_name);

}  // namespace pelto
