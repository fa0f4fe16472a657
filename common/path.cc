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

namespace {

bool same_letter(char a, char b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(a) == upper(b);
}

bool has_drive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::string windows_root(const std::string& path) {
  if (has_drive(path)) return path.substr(0, 2);
  if (path.size() < 2 || !is_path_separator(path[0], PathStyle::windows) ||
      !is_path_separator(path[1], PathStyle::windows)) {
    return {};
  }
  size_t at = 2;
  for (int part = 0; part < 2; ++part) {
    if (part == 1) ++at;
    while (at < path.size() && !is_path_separator(path[at], PathStyle::windows)) ++at;
  }
  return path.substr(0, at);
}

bool is_absolute_path(const std::string& path, PathStyle style) {
  if (style == PathStyle::posix) return !path.empty() && path[0] == '/';
  if (has_drive(path)) return path.size() >= 3 && is_path_separator(path[2], style);
  return path.size() >= 2 && is_path_separator(path[0], style) && is_path_separator(path[1], style);
}

std::string absolute_path(const std::string& path, const std::string& working_folder,
                          PathStyle style) {
  if (is_absolute_path(path, style)) return path;
  if (style == PathStyle::windows) {
    if (has_drive(path)) {
      // "D:PD" is relative to the working folder of drive D:, which is known only for the
      // current drive; elsewhere the drive's root stands in for it.
      const std::string rest = path.substr(2);
      if (has_drive(working_folder) && same_letter(path[0], working_folder[0])) {
        return rest.empty() ? working_folder : join_path(working_folder, rest, style);
      }
      return path.substr(0, 2) + '\\' + rest;
    }
    if (!path.empty() && is_path_separator(path[0], style)) {
      return windows_root(working_folder) + path;  // rooted on the working folder's drive
    }
  }
  return join_path(working_folder, path, style);
}

}  // namespace pelto
