#include "service_control.h"

namespace pelto {

// Replaced by the service control manager integration.
Result<Done> run_as_service(const std::string&) {
  return Failure{"IO error in winapi call"};
}

}  // namespace pelto
