// One display per configuration: two displays of the same configuration would cover the same
// monitor, and the second would run on a profile it cannot use, keeping its storage in memory.
// The first start holds a lock in the web view data folder for as long as it lives; the system
// releases it when the process ends, however it ends, so that a lock is never left behind.
#pragma once

#include <optional>
#include <string>

#include "common/path.h"
#include "display/display_system.h"
#include "display/fatal_report.h"

namespace pelto {

// The lock file in the web view data folder. Its presence means nothing; only the lock on it does.
std::string configuration_lock_path(const std::string& data_folder, PathStyle style);

// The fatal report's message for a configuration that another display already shows.
std::string configuration_in_use_message(const std::string& name, const std::string& data_folder);

// The fatal report's message for a lock file that is there but cannot be locked.
std::string lock_file_unusable_message(const std::string& name, const std::string& lock_path,
                                       const std::string& error);

struct LockRefusal {
  std::string message;
  FatalBox box = FatalBox::shown;
};

struct LockDecision {
  // The display holds the lock from now on; false also where no lock file can be made.
  bool held = false;
  // The start ends in this report.
  std::optional<LockRefusal> refusal;
};

// Takes the lock of the configuration `name` before the web engine touches `data_folder`; the
// refusal when another display holds it (reported without a box: that display's customer page is
// on the screen) or when what lies at the lock's place cannot be locked (a folder, a link, a file
// the user may not open: unlocked, a second display would start beside the first). A folder in
// which no lock file can be made at all is left to the web view, which needs the same folder and
// reports why it cannot have it.
LockDecision lock_configuration(const std::string& name, const std::string& data_folder,
                                PathStyle style, DisplaySystem& system);

}  // namespace pelto
