#include "host_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cstdio>

#include "folders.h"
#include "platform.h"

namespace pelto {

namespace {

// mkdir -p; failures are left for the open to report.
void create_folders(const std::string& folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

HostLog::HostLog(HostLog&& other) noexcept : file_(other.file_) {
  other.file_ = -1;
}

HostLog::~HostLog() {
  if (file_ >= 0) close(file_);
}

Result<HostLog> open_host_log(const std::string& entry_name) {
  const LogPaths paths = log_paths(data_folder(), entry_name);
  create_folders(paths.folder);
  struct stat info;
  if (stat(paths.file.c_str(), &info) == 0 &&
      needs_rotation(static_cast<std::uint64_t>(info.st_size))) {
    std::rename(paths.file.c_str(), paths.previous.c_str());
  }
  int fd = open(paths.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return Failure{paths.file + ": " + system_error_text(static_cast<std::uint32_t>(errno))};
  // Keep the log off descriptors 0 to 2 (a host started with closed standard streams), so that
  // handing it to the child as 1 and 2 always makes fresh, inheritable duplicates.
  if (fd < 3) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    if (moved < 0)
      return Failure{paths.file + ": " + system_error_text(static_cast<std::uint32_t>(errno))};
    fd = moved;
  }
  return HostLog(fd);
}

}  // namespace pelto
