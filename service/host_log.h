// The host log: one append-only file per entry name in the data folder's logs folder, with one
// previous generation. It holds the host's own lines and the child's output.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "common/system.h"

namespace pelto {

inline constexpr std::uint64_t kRotationThreshold = 10485760;

// Where the lines of the host go. The supervision writes through this, so that its tests can
// watch the lines without a file.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Appends one line; never fails (a line that cannot be written is lost).
  virtual void write_line(std::string_view message) = 0;
};

struct LogPaths {
  std::string folder;
  std::string file;
  std::string previous;
};

LogPaths log_paths(const std::string& data_folder, const std::string& entry_name);

// The paths of the entry's log, or the refusal of an entry name that cannot be one file in the
// logs folder ("{file}: {why}", like a log that cannot be opened).
Result<LogPaths> checked_log_paths(const std::string& data_folder, const std::string& entry_name);

// A log strictly larger than the threshold is moved aside when the log is opened.
inline bool needs_rotation(std::uint64_t size) {
  return size > kRotationThreshold;
}

// "[pelto-service %Y-%m-%d %H:%M:%S] message\n" for the given local time.
std::string format_log_line(const std::tm& local_time, std::string_view message);

// What the host appends for one line, given the log's last byte (nothing when the log is empty
// or its end cannot be read): the line, on a line of its own. A child whose output ends in the
// middle of a line keeps its bytes as written; the host adds the one line feed it needs.
std::string log_text(std::optional<char> last_byte, const std::tm& local_time,
                     std::string_view message);

// The open host log. The one owner of the file handle; closes it when destroyed.
class HostLog final : public LogSink {
 public:
  // `file` is the append-only handle that the children get duplicates of; `reader` reads the
  // same file (whatever name it has by then) and is the host's alone.
  HostLog(NativeFile file, std::optional<NativeFile> reader) : file_(file), reader_(reader) {}
  HostLog(HostLog&& other) noexcept
      : file_(other.file_),
        reader_(std::exchange(other.reader_, std::nullopt)),
        owner_(std::exchange(other.owner_, false)) {}
  HostLog& operator=(HostLog&&) = delete;
  ~HostLog() override {
    if (owner_) close_file(file_);
    if (reader_) close_file(*reader_);
  }

  // Host lines are UTF-8 text: bytes that are not (a path from a Linux environment) are replaced.
  void write_line(std::string_view message) override;
  // For duplicating as a child's standard output and standard error.
  NativeFile native() const { return file_; }

 private:
  NativeFile file_;
  std::optional<NativeFile> reader_;
  bool owner_ = true;
};

// Creates the log folder, rotates a large log and opens the log for appending. The failure text
// names the file and carries the system's description of the error.
Result<HostLog> open_host_log(const std::string& entry_name);

}  // namespace pelto
