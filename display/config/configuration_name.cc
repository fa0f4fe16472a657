#include "display/config/configuration_name.h"

#include <vector>

#include "common/utf8.h"

namespace pelto {

namespace {

// The components of a path after its root, without the empty and "." components that name no
// file of their own.
std::vector<std::string> components(const std::string& path, PathStyle style) {
  size_t at = style == PathStyle::windows ? windows_root(path).size() : 0;
  std::vector<std::string> parts;
  while (at < path.size()) {
    size_t end = at;
    while (end < path.size() && !is_path_separator(path[end], style)) ++end;
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(part);
    at = end + 1;
  }
  return parts;
}

// Whether `name` would name no folder of its own below the web view folder: "." and ".." are the
// folder itself and the one above it (the product folder, beside the log and every other
// configuration's data). Windows also drops a file name's trailing dots and spaces, so there a
// name of nothing else comes to the same.
bool names_no_folder_of_its_own(const std::string& name, PathStyle style) {
  if (name.empty() || name == "." || name == "..") return true;
  return style == PathStyle::windows && name.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

std::string configuration_name(const std::optional<std::string>& config_path, PathStyle style) {
  const std::string kDefault = "display";
  if (!config_path) return kDefault;
  const std::vector<std::string> parts = components(*config_path, style);
  if (parts.empty() || parts.back() == "..") return kDefault;
  const std::string& file_name = parts.back();
  const size_t dot = file_name.rfind('.');
  const std::string stem =
      dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot);
  if (names_no_folder_of_its_own(stem, style)) return kDefault;
  return with_replacement_characters(stem);
}

}  // namespace pelto
