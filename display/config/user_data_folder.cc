#include "display/config/user_data_folder.h"

namespace pelto {

std::string user_data_folder(const UserFolderFacts& facts) {
  const PathStyle style = facts.style;
  std::string base;
  if (facts.local_app_data) {
    base = *facts.local_app_data;
  } else if (facts.home) {
    base = join_path(join_path(*facts.home, ".local", style), "share", style);
  } else {
    base = facts.temporary_folder();
  }
  return join_path(base, "PELTO", style);
}

}  // namespace pelto
