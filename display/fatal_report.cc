#include "fatal_report.h"

#include "platform.h"
#include "user_data_folder.h"

namespace pelto {

std::string fatal_report_line(const std::string& message) {
  return "pelto display: " + message + "\n";
}

std::string fatal_box_text(const std::string& message, const std::string& log_path) {
  return message + "\n\nLogg: " + log_path;
}

std::string display_log_path(const std::string& user_folder, char separator) {
  return join_path(user_folder, "pelto-display.log", separator);
}

void report_fatal(const std::string& message) {
  const std::string line = fatal_report_line(message);
  write_standard_error(line);
  const std::string folder = user_data_folder();
  // A folder that cannot be made shows as a log that cannot be opened.
  create_folders(folder);
  const std::string log_path = display_log_path(folder, kPathSeparator);
  append_to_file(log_path, line);
  show_error_box(fatal_box_text(message, log_path));
  end_process(1);
}

}  // namespace pelto
