// The per-user folder of the display: its log, and the web view's browser data below it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/path.h"

namespace pelto {

struct UserFolderFacts {
  std::optional<std::string> local_app_data;  // LOCALAPPDATA
  std::optional<std::string> home;            // HOME
  std::function<std::string()> temporary_folder;
  PathStyle style = kNativePathStyle;
};

// LOCALAPPDATA\PELTO, else HOME\.local\share\PELTO, else the temporary folder's PELTO. Computes
// the path only; creates nothing.
std::string user_data_folder(const UserFolderFacts& facts);

}  // namespace pelto
