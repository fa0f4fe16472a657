#include "common/path.h"

namespace pelto {

char path_separator(PathStyle style) {
  return style == PathStyle::windows ? '\\' : '/';
}

bool is_path_separator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::windows && c == '\\');
}

std::string join_path(const std::string& folder, const std::string& name, PathStyle style) {
  if (folder.empty() || is_path_separator(folder.back(), style)) return folder + name;
  return folder + path_separator(style) + name;
}

std::optional<std::string> parent_folder(const std::string& path, PathStyle style) {
  size_t last = path.size();
  while (last > 0 && !is_path_separator(path[last - 1], style)) --last;
  if (last == 0) return std::nullopt;
  std::string parent = path.substr(0, last);
  const bool root =
      parent.size() == 1 || (style == PathStyle::windows && parent.size() == 3 && parent[1] == ':');
  if (!root) parent.pop_back();
  return parent;
}

}  // namespace pelto
