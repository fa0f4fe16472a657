#include "display/config/configuration_lock.h"

namespace pelto {

std::string configuration_lock_path(const std::string& data_folder, PathStyle style) {
  return join_path(data_folder, "display.lock", style);
}

std::string configuration_in_use_message(const std::string& name, const std::string& data_folder) {
  return "konfigurationen " + name + " visas redan av en annan pelto-display - den använder " +
         data_folder;
}

std::string lock_file_unusable_message(const std::string& name, const std::string& lock_path,
                                       const std::string& error) {
  return "konfigurationen " + name + " kan inte låsas: " + lock_path + ": " + error;
}

LockDecision lock_configuration(const std::string& name, const std::string& data_folder,
                                PathStyle style, DisplaySystem& system) {
  const std::string path = configuration_lock_path(data_folder, style);
  const LockResult locked = system.hold_lock(path);
  switch (locked.outcome) {
    case LockOutcome::held:
      return {true, std::nullopt};
    case LockOutcome::held_elsewhere:
      return {false, LockRefusal{configuration_in_use_message(name, data_folder), FatalBox::none}};
    case LockOutcome::unusable:
      return {false, LockRefusal{lock_file_unusable_message(name, path, locked.error)}};
    case LockOutcome::no_file:
      break;
  }
  return {false, std::nullopt};
}

}  // namespace pelto
