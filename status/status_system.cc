#include "status/status_system.h"

#include "common/system.h"
#include "common/time_stamp.h"
#include "display/config/configuration_lock.h"
#include "display/config/configuration_name.h"
#include "display/config/user_data_folder.h"
#include "display/native_display_system.h"
#include "display/page/web_view_setup.h"
#include "display/state/display_state.h"
#include "service/folders.h"
#include "service/host_log.h"
#include "service/host_state.h"

namespace pelto {

namespace {

Observed observe(const std::string& lock_path, const std::string& state_path) {
  return Observed{probe_file_lock(lock_path), read_file_if_present(state_path), state_path};
}

}  // namespace

Result<Observed> observe_service(const std::string& entry_name) {
  PELTO_ASSIGN_OR_RETURN(const LogPaths paths, checked_log_paths(data_folder(), entry_name));
  return observe(host_lock_path(paths, entry_name), host_state_path(paths, entry_name));
}

std::string display_configuration(const std::optional<std::string>& config_path) {
  return configuration_name(config_path, kNativePathStyle);
}

Observed observe_display(const std::string& configuration) {
  const UserFolderFacts facts = native_user_folder_facts();
  const std::string data_folder =
      web_view_data_folder(user_data_folder(facts), configuration, facts.style);
  return observe(configuration_lock_path(data_folder, facts.style),
                 display_state_path(data_folder, facts.style));
}

std::string local_time_text(std::int64_t unix_seconds) {
  return time_stamp(local_time_of(unix_seconds));
}

}  // namespace pelto
