// Finds, reads and parses display.json.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "display/config/configuration_name.h"
#include "display/config/display_config.h"

namespace pelto {

struct LoadedDisplayConfig {
  DisplayConfig config;
  std::string name;  // the configuration name
};

// What loading needs of the file system.
struct ConfigFiles {
  PathStyle style = PathStyle::posix;
  std::optional<std::string> program_folder;            // nothing when the system cannot tell
  std::function<bool(const std::string& path)> exists;  // any kind of entry, a folder too
  // The whole content, nothing when there is no such file, or "{} (os error {})".
  std::function<Result<std::optional<std::string>>(const std::string& path)> read;
};

// With a configuration path (as typed after "--config") that file; without one, display.json in
// the program folder when there is such an entry there, else display.json in the working folder.
// A file that does not exist gives the defaults. Every failure reads "{}: {}" with the path as
// it was used.
Result<LoadedDisplayConfig> load_display_config(const std::optional<std::string>& config_path,
                                                const ConfigFiles& files);

}  // namespace pelto
