// Folders that the environment names, read through the system layer the same way on every
// system.
#pragma once

#include <optional>
#include <string>

namespace pelto {

// A folder named by an environment variable (ProgramData, LOCALAPPDATA, HOME): an empty value
// counts as unset, and a relative one is taken against the working folder, so that the folder
// is the same wherever it is used from and every message shows it in full.
std::optional<std::string> folder_from_environment(const std::string& name);

}  // namespace pelto
