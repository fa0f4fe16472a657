#include "service_control.h"

namespace pelto {

// Replaced by the service-manager integration; until then service mode is refused.
Result<Done> run_as_service(const std::string&) {
  return Failure{"service mode is not available yet"};
}

}  // namespace pelto
