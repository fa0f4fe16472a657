#include "display/configuration_lock.h"

namespace pelto {

std::string configuration_lock_path(const std::string& data_folder, PathStyle style) {
  return join_path(data_folder, "display.lock", style);
}

std::string configuration_in_use_message(const std::string& name, const std::string& data_folder) {
  return "konfigurationen " + name + " visas redan av en annan pelto-display - den använder " +
         data_folder;
}

Result<Done> lock_configuration(const std::string& name, const std::string& data_folder,
                                PathStyle style, DisplaySystem& system) {
  if (system.hold_lock(configuration_lock_path(data_folder, style)) ==
      LockOutcome::held_elsewhere) {
    return Failure{configuration_in_use_message(name, data_folder)};
  }
  return Done{};
}

}  // namespace pelto
