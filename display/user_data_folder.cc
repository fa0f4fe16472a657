#include "user_data_folder.h"

#include "platform.h"

namespace pelto {

std::string join_path(const std::string& folder, const std::string& name, char separator) {
  if (folder.empty()) return name;
  const char last = folder.back();
  // Windows takes both separators, so a folder from the environment may end in either.
  if (last == separator || last == '/') return folder + name;
  return folder + separator + name;
}

std::string user_data_folder(const UserFolderFacts& facts) {
  const char sep = facts.separator;
  std::string base;
  if (facts.local_app_data) {
    base = *facts.local_app_data;
  } else if (facts.home) {
    base = join_path(join_path(*facts.home, ".local", sep), "share", sep);
  } else {
    base = facts.temporary_folder();
  }
  return join_path(base, "PELTO", sep);
}

std::string user_data_folder() {
  UserFolderFacts facts;
  facts.local_app_data = environment_variable("LOCALAPPDATA");
  facts.home = environment_variable("HOME");
  facts.temporary_folder = temporary_folder;
  facts.separator = kPathSeparator;
  return user_data_folder(facts);
}

}  // namespace pelto
