// The thin layer over the operating system that both programs share: environment, the program's
// own path, files, folders, standard streams and the system's error texts. What is the same on
// every system is in system.cc, the rest in posix/system_posix.cc and win32/system_win32.cc;
// everything above it is portable.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace pelto {

#ifdef _WIN32
using NativeFile = void*;  // HANDLE
#else
using NativeFile = int;
#endif

// The value of an environment variable, or nothing when it is not set. On Linux the bytes as
// they are (a path that is not UTF-8 must still name its folder); UTF-8 on Windows.
std::optional<std::string> environment_variable(const std::string& name);

// The working folder, or nothing when the system cannot tell.
std::optional<std::string> current_folder();

// Full path of the running program, or nothing when the system cannot tell.
std::optional<std::string> own_program_path();

// The command-line arguments, program name first (UTF-8 on Windows, whatever argv holds).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// The system's description of an error code in the form "{} (os error {})".
std::string system_error_text(std::uint32_t code);

// The system's own text for an error code alone; on Windows also for an HRESULT.
std::string system_message(std::uint32_t code);

// The whole content of a file, or "{} (os error {})" with the system's text and code. Only a
// regular file is read: anything else (a pipe, a device) fails with kNotRegularFile, never
// waiting for a writer that may not come.
Result<std::string> read_file(const std::string& path);

// The same, but nothing when the file is not there: the file, a folder on its path (or a file
// where a folder should be), the drive or the network path, or a name too long to exist.
Result<std::optional<std::string>> read_file_if_present(const std::string& path);

inline constexpr const char* kNotRegularFile = "not a regular file";

// Whether the path names any kind of entry.
bool path_exists(const std::string& path);

// Size of the file, nothing when it cannot be queried.
std::optional<std::uint64_t> file_size(const std::string& path);

// Renames `from` to `to`, replacing `to`; false when that failed.
bool rename_replacing(const std::string& from, const std::string& to);

// Creates the folder and every missing folder above it, each new one with the POSIX permission
// bits `mode` (on Windows each takes its parent's access). Done when the path is a folder at the
// end; else "{path}: {} (os error {})" for the first folder on the way that could not be made, or
// for the path itself when something other than a folder is there.
Result<Done> create_folders(const std::string& path, int mode);

// The system's folder for temporary files.
std::string temporary_folder();

// Opens a regular file for appending only, creating it and never truncating it, without waiting
// (a pipe or a device is refused with kNotRegularFile); others may read, write, rename and delete
// it meanwhile. The failure is "{} (os error {})"; `held_elsewhere`, when given, tells whether it
// means that another program has the file open without sharing it (a backup, a virus scanner:
// only Windows has such opens), which ends when that program lets go.
Result<NativeFile> open_for_appending(const std::string& path, bool* held_elsewhere = nullptr);

// Whether `path` names the very file that `file` has open: false once that file was renamed or
// deleted (and another perhaps made in its place), or when the path cannot be opened.
bool is_file_at(NativeFile file, const std::string& path);

// The null device, for writing what is to go nowhere. The failure is "{} (os error {})".
Result<NativeFile> open_null_device();

void close_file(NativeFile file);

// The one owner of an open file: closes it when it goes. Moving hands the file on.
class ScopedFile {
 public:
  explicit ScopedFile(NativeFile file) : file_(file) {}
  ScopedFile(ScopedFile&& other) noexcept : file_(std::exchange(other.file_, std::nullopt)) {}
  ScopedFile& operator=(ScopedFile&& other) noexcept {
    std::swap(file_, other.file_);
    return *this;
  }
  ~ScopedFile() {
    if (file_) close_file(*file_);
  }

  NativeFile get() const { return *file_; }

 private:
  std::optional<NativeFile> file_;
};

// A second handle on the file that `file` has open (found at `path` when it was opened), for
// reading only and for this process alone. It stays on that file when the file is renamed or
// deleted later. Nothing when the system refuses one.
std::optional<NativeFile> open_for_reading_alongside(NativeFile file, const std::string& path);

// The last byte of an open file, or nothing when it is empty or cannot be read.
std::optional<char> last_byte(NativeFile file);

// Writes the whole text to an open file, stopping at the first error (which is not reported:
// every caller goes on without the text).
void write_all(NativeFile file, std::string_view text);

// Missing or broken standard streams are ignored.
void write_standard_output(std::string_view text);
void write_standard_error(std::string_view text);

// The current time in the machine's time zone.
std::tm local_time_now();

// A Unix time in the machine's time zone.
std::tm local_time_of(std::int64_t unix_seconds);

// Ends the process at once with `code`, standard output flushed first; no clean-up of the
// program's own runs.
[[noreturn]] void end_process(int code);

}  // namespace pelto
