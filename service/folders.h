// The two folders the whole host works with: the data folder (services.json, logs, the child's
// working folder) and the program folder (the value of {bin}).
#pragma once

#include <optional>
#include <string>

#include "common/path.h"

namespace pelto {

// Both folders, as a placeholder in services.json names them: {data} and {bin}.
struct Folders {
  std::string data;
  std::string program;
};

// The data folder for a given ProgramData value (unset: the system's default).
std::string data_folder_for(const std::optional<std::string>& program_data,
                            PathStyle style = kNativePathStyle);

// The program folder for a given own program path ("." when unknown or without a parent).
std::string program_folder_for(const std::optional<std::string>& program_path,
                               PathStyle style = kNativePathStyle);

// With ProgramData as the system layer reads a folder from the environment: empty counts as
// unset, a relative value is taken against the working folder.
std::string data_folder();
std::string program_folder();

}  // namespace pelto
