// The entry name is part of the log's file name. Names that would put the log somewhere else
// than one file in the logs folder are refused before any file is touched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/path.h"

namespace pelto {

// Why `name` cannot name a log file of its own in the logs folder, or nothing when it can: a path
// separator ("/", on Windows "\" as well), the empty name, "." or "..", a nul character; on Windows
// also a character that a file name cannot hold and a device name (CON, PRN, AUX, NUL, COM0 to
// COM9, LPT0 to LPT9, with or without an extension), which opens the device instead of a file.
std::optional<std::string> entry_name_fault(std::string_view name,
                                            PathStyle style = kNativePathStyle);

}  // namespace pelto
