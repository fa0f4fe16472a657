#include "service/folders.h"

#include "common/environment.h"
#include "common/system.h"

namespace pelto {

std::string data_folder_for(const std::optional<std::string>& program_data, PathStyle style) {
  if (style == PathStyle::windows) {
    return join_path(program_data.value_or("C:\\ProgramData"), "PELTO", style);
  }
  if (!program_data) return "/var/lib/PELTO";
  return join_path(*program_data, "PELTO", style);
}

std::string program_folder_for(const std::optional<std::string>& program_path, PathStyle style) {
  if (!program_path) return ".";
  return parent_folder(*program_path, style).value_or(".");
}

std::string data_folder() {
  return data_folder_for(folder_from_environment("ProgramData"));
}

std::string program_folder() {
  return program_folder_for(own_program_path());
}

}  // namespace pelto
