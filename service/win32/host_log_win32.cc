#include "host_log.h"

#include <windows.h>

#include "folders.h"
#include "platform.h"
#include "text_win32.h"

namespace pelto {

namespace {

// Creates the folder and every missing folder above it; failures are left for the open to report.
void create_folders(const std::wstring& folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == L'\\' || folder[i] == L'/') {
      CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
  }
}

}  // namespace

HostLog::HostLog(HostLog&& other) noexcept : file_(other.file_) {
  other.file_ = INVALID_HANDLE_VALUE;
}

HostLog::~HostLog() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

Result<HostLog> open_host_log(const std::string& entry_name) {
  const LogPaths paths = log_paths(data_folder(), entry_name);
  const std::wstring file = to_wide(paths.file);
  create_folders(to_wide(paths.folder));
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &info)) {
    std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (needs_rotation(size)) {
      MoveFileExW(file.c_str(), to_wide(paths.previous).c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  // Append-only access, and full sharing so that the log can be viewed, copied, renamed or
  // removed while the host runs.
  HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return Failure{paths.file + ": " + system_error_text(GetLastError())};
  }
  return HostLog(handle);
}

}  // namespace pelto
