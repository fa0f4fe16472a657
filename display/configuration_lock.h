// One display per configuration: two displays of the same configuration would cover the same
// monitor, and the second would run on a profile it cannot use, keeping its storage in memory.
// The first start holds a lock in the web view data folder for as long as it lives; the system
// releases it when the process ends, however it ends, so that a lock is never left behind.
#pragma once

#include <string>

#include "common/path.h"
#include "common/result.h"
#include "display/display_system.h"

namespace pelto {

// The lock file in the web view data folder. Its presence means nothing; only the lock on it does.
std::string configuration_lock_path(const std::string& data_folder, PathStyle style);

// The fatal report's message for a configuration that another display already shows.
std::string configuration_in_use_message(const std::string& name, const std::string& data_folder);

// Takes the lock of the configuration `name` before the web engine touches `data_folder`;
// the message above when another display holds it. A lock that cannot be taken at all (a data
// folder that cannot be made or written) is left to the web view, which needs the same folder
// and reports why it cannot have it.
Result<Done> lock_configuration(const std::string& name, const std::string& data_folder,
                                PathStyle style, DisplaySystem& system);

}  // namespace pelto
