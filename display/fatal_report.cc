#include "display/fatal_report.h"

#include <cstdlib>

#include "common/log_rotation.h"
#include "common/utf8.h"
#include "display/config/user_data_folder.h"

namespace pelto {

std::string fatal_report_line(const std::string& message) {
  return "pelto display: " + message + "\n";
}

std::string fatal_box_text(const std::string& message, const std::string& log_path) {
  return message + "\n\nLogg: " + log_path;
}

std::string display_log_path(const std::string& user_folder, PathStyle style) {
  return join_path(user_folder, "pelto-display.log", style);
}

std::string append_to_display_log(const std::string& line, DisplaySystem& system) {
  const UserFolderFacts facts = system.user_folder_facts();
  const std::string folder = user_data_folder(facts);
  // A folder that cannot be made shows as a log that cannot be opened. It is made at every line:
  // it may have gone since start-up.
  system.create_folders(folder);
  const std::string log_path = display_log_path(folder, facts.style);
  // Checked at every line: the display opens the log only for a line, and a page that crashes its
  // renderer at every load would otherwise write without end. A size that cannot be read or a
  // rename that fails leave the log to grow on.
  if (std::optional<std::uint64_t> size = system.file_size(log_path);
      size && needs_rotation(*size)) {
    (void)system.rename_replacing(log_path, previous_log_path(log_path));
  }
  system.append_to_file(log_path, line);
  return log_path;
}

void report_fatal(const std::string& raw_message, DisplaySystem& system, FatalBox box) {
  // Standard error and the log are UTF-8 text; a path from a Linux command line or environment
  // need not be.
  const std::string message = with_replacement_characters(raw_message);
  const std::string line = fatal_report_line(message);
  system.write_standard_error(line);
  const std::string log_path = append_to_display_log(line, system);
  if (box == FatalBox::shown) {
    system.show_error_box(fatal_box_text(message, with_replacement_characters(log_path)),
                          kErrorBoxCloses);
  }
  system.end_process(1);
  // Not reached; the compiler cannot see through the virtual call that ends the process.
  std::abort();
}

}  // namespace pelto
