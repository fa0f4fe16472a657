#include "display/engine_fault_log.h"

#include "common/time_stamp.h"
#include "common/utf8.h"
#include "display/fatal_report.h"
#include "display/user_data_folder.h"

namespace pelto {

std::string engine_fault_line(const std::tm& local_time, const std::string& message) {
  return "pelto display: " + time_stamp(local_time) + " " + with_replacement_characters(message) +
         "\n";
}

void DisplayEngineFaultLog::write(const std::string& message) {
  const std::string line = engine_fault_line(system_.local_time(), message);
  system_.write_standard_error(line);
  const UserFolderFacts facts = system_.user_folder_facts();
  const std::string folder = user_data_folder(facts);
  // The folder may have gone since start-up; a line that still cannot be written is lost.
  system_.create_folders(folder);
  system_.append_to_file(display_log_path(folder, facts.style), line);
}

}  // namespace pelto
