#include "display/native_display_system.h"

#include "common/environment.h"
#include "common/path.h"
#include "common/system.h"
#include "common/whole_file.h"

namespace pelto {

void NativeDisplaySystem::write_standard_output(const std::string& text) {
  pelto::write_standard_output(text);
}

void NativeDisplaySystem::write_standard_error(const std::string& text) {
  pelto::write_standard_error(text);
}

ConfigFiles NativeDisplaySystem::config_files() {
  ConfigFiles files;
  files.style = kNativePathStyle;
  if (std::optional<std::string> program = own_program_path()) {
    files.program_folder = parent_folder(*program);
  }
  files.exists = path_exists;
  files.read = read_file_if_present;
  return files;
}

UserFolderFacts native_user_folder_facts() {
  UserFolderFacts facts;
  // Empty counts as unset and a relative value is made full, so that the box always shows where
  // the log really is.
  facts.local_app_data = folder_from_environment("LOCALAPPDATA");
  facts.home = folder_from_environment("HOME");
  facts.temporary_folder = pelto::temporary_folder;
  facts.style = kNativePathStyle;
  return facts;
}

UserFolderFacts NativeDisplaySystem::user_folder_facts() {
  return native_user_folder_facts();
}

void NativeDisplaySystem::create_folders(const std::string& path) {
  // The report goes on without the folder: the log that cannot be opened then shows it.
  (void)pelto::create_folders(path, 0755);
}

void NativeDisplaySystem::append_to_file(const std::string& path, const std::string& text) {
  Result<NativeFile> file = open_for_appending(path);
  if (!file) return;
  write_all(file.value(), text);
  close_file(file.value());
}

std::optional<std::uint64_t> NativeDisplaySystem::file_size(const std::string& path) {
  return pelto::file_size(path);
}

bool NativeDisplaySystem::rename_replacing(const std::string& from, const std::string& to) {
  return pelto::rename_replacing(from, to);
}

std::int64_t NativeDisplaySystem::unix_time() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

Result<Done> NativeDisplaySystem::replace_file_content(const std::string& path,
                                                       const std::string& text) {
  return pelto::replace_file_content(path, text);
}

std::tm NativeDisplaySystem::local_time() {
  return local_time_now();
}

void NativeDisplaySystem::end_process(int code) {
  pelto::end_process(code);
}

}  // namespace pelto
