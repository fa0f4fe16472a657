// services.json: which program the host starts for an entry name, and with which arguments.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "service/folders.h"

namespace pelto {

// The variable that tells a child which entry it runs for.
inline constexpr const char* kServiceVariable = "PELTO_SERVICE";

struct LaunchSpec {
  std::string entry_name;
  std::string program;
  std::vector<std::string> arguments;
  std::string working_folder;
  // Set for the child on top of the host's own environment, replacing variables of these names.
  std::vector<std::pair<std::string, std::string>> extra_environment;
};

// The child's argument list as both systems hand it over: the program first, then the arguments.
std::vector<std::string> child_arguments(const LaunchSpec& spec);

// {bin}, then {data}, replaced left to right.
std::string expand_placeholders(std::string_view text, const Folders& folders);

// Turns the content of services.json into the launch description of one entry, or into the
// message that says why it cannot be started. `file` is the read result for `path`.
Result<LaunchSpec> launch_spec_from(const std::string& entry_name, const std::string& path,
                                    const Result<std::string>& file, const Folders& folders);

// Reads services.json of the data folder afresh and looks the entry up.
Result<LaunchSpec> resolve_entry(const std::string& entry_name);

}  // namespace pelto
