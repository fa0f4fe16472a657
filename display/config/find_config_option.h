// The display's command line: the program, optionally followed by "--config" and a path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace pelto {

// The path after the first "--config" (whatever it looks like), nothing when there is no
// "--config", or the failure when "--config" is the last argument. `arguments` starts with the
// program itself; every other argument is ignored.
Result<std::optional<std::string>> find_config_option(const std::vector<std::string>& arguments);

}  // namespace pelto
