// What each platform half of the system layer (posix/system_posix.cc, win32/system_win32.cc)
// gives the portable common/system.cc: the few calls that differ, from which the shared rules
// there are built. Not for use outside the system layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"

namespace pelto::system_primitives {

// The whole content of a regular file, or "{} (os error {})" (kNotRegularFile for anything
// else); `missing` tells whether the failure means that the file is not there: the file, a
// folder on its path (or a file where a folder should be), the drive or the network path, or a
// name too long to exist.
Result<std::string> read_whole_file(const std::string& path, bool& missing);

// Makes one folder with the POSIX permission bits `mode` (Windows: the parent's access). The
// system's error code when that failed, nothing when it worked or the name is taken already.
std::optional<std::uint32_t> make_folder(const std::string& path, int mode);

// Nothing when `path` is a folder; else the system's error code for what is there instead.
std::optional<std::uint32_t> folder_error(const std::string& path);

}  // namespace pelto::system_primitives
