// The one way in which the display gives up: the reason on standard error and in the display
// log, a message box with the reason and the log's path, exit code 1.
#pragma once

#include <string>

#include "common/path.h"
#include "display/display_system.h"

namespace pelto {

// What standard error and the log receive for a fatal report.
std::string fatal_report_line(const std::string& message);

// The message box text.
std::string fatal_box_text(const std::string& message, const std::string& log_path);

// The display log in the user data folder.
std::string display_log_path(const std::string& user_folder, PathStyle style);

// Reports `message` and ends the process with exit code 1; each step tolerates the failure of
// the one before, so that the box and the exit code are reached whatever state the disk is in.
[[noreturn]] void report_fatal(const std::string& message, DisplaySystem& system);

}  // namespace pelto
