#include "folders.h"

#include "platform.h"

namespace pelto {

namespace {

bool is_separator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

}  // namespace

std::string join_path(const std::string& a, const std::string& b) {
  if (a.empty() || is_separator(a.back())) return a + b;
  return a + kPathSeparator + b;
}

std::optional<std::string> parent_folder(const std::string& path) {
  size_t last = path.size();
  while (last > 0 && !is_separator(path[last - 1])) --last;
  if (last == 0) return std::nullopt;
  std::string parent = path.substr(0, last);
  // Keep a root ("/" or "C:\") whole; drop the separator after any other folder.
  bool root = parent.size() == 1 || (parent.size() == 3 && parent[1] == ':');
  if (!root) parent.pop_back();
  return parent;
}

std::string data_folder_for(const std::optional<std::string>& program_data) {
#ifdef _WIN32
  const std::string base = program_data.value_or("C:\\ProgramData");
#else
  if (!program_data) return "/var/lib/PELTO";
  const std::string& base = *program_data;
#endif
  return join_path(base, "PELTO");
}

std::string program_folder_for(const std::optional<std::string>& program_path) {
  if (!program_path) return ".";
  return parent_folder(*program_path).value_or(".");
}

std::string data_folder() {
  return data_folder_for(environment_variable("ProgramData"));
}

std::string program_folder() {
  return program_folder_for(own_program_path());
}

}  // namespace pelto
