#include "display/config/find_config_option.h"

namespace pelto {

Result<std::optional<std::string>> find_config_option(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != "--config") continue;
    if (i + 1 == arguments.size()) return Failure{"--config kräver en sökväg"};
    return std::optional<std::string>(arguments[i + 1]);
  }
  return std::optional<std::string>();
}

}  // namespace pelto
