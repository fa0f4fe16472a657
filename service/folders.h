// The two folders the whole host works with: the data folder (services.json, logs, the child's
// working folder) and the program folder (the value of {bin}).
#pragma once

#include <optional>
#include <string>

namespace pelto {

// a joined with b by one separator (none added when a already ends in one).
std::string join_path(const std::string& a, const std::string& b);

// Everything before the last separator of path; nothing when path has no parent folder.
std::optional<std::string> parent_folder(const std::string& path);

// The data folder for a given ProgramData value (unset: the system's default).
std::string data_folder_for(const std::optional<std::string>& program_data);

// The program folder for a given own program path ("." when unknown or without a parent).
std::string program_folder_for(const std::optional<std::string>& program_path);

std::string data_folder();
std::string program_folder();

}  // namespace pelto
