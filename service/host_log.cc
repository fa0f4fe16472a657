#include "host_log.h"

#include "folders.h"

namespace pelto {

LogPaths log_paths(const std::string& data_folder, const std::string& entry_name) {
  std::string folder = join_path(data_folder, "logs");
  return {folder, join_path(folder, entry_name + ".log"),
          join_path(folder, entry_name + ".log.old")};
}

std::string format_log_line(const std::tm& local_time, std::string_view message) {
  char stamp[32];
  size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local_time);
  std::string line;
  line.reserve(message.size() + 40);
  line += "[pelto-service ";
  line.append(stamp, n);
  line += "] ";
  line += message;
  line += '\n';
  return line;
}

}  // namespace pelto
