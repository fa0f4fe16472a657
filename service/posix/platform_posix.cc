/*
 * Wraps the POSIX calls for the environment, paths, files, error text and local time. Text from
 * the environment and the program's own link goes through with_replacement_characters, while file
 * content and command-line arguments are handed on byte for byte. Reads and writes resume after
 * EINTR; a failed read comes back as a Failure, a failed write just ends the writing.
 */
#include "platform.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "utf8.h"

namespace pelto {

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return with_replacement_characters(value);
}

std::optional<std::string> own_program_path() {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a result that fills the buffer may be
  // incomplete and is refused: 4095 bytes is the longest path accepted.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<size_t>(n));
  return with_replacement_characters(buffer);
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string system_error_text(std::uint32_t code) {
  return std::string(std::strerror(static_cast<int>(code))) + " (os error " + std::to_string(code) +
         ")";
}

Result<std::string> read_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{system_error_text(static_cast<std::uint32_t>(errno))};
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so the read's own error is saved first.
      int error = errno;
      close(fd);
      return Failure{system_error_text(static_cast<std::uint32_t>(error))};
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return content;
}

void write_all(NativeFile file, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(file, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // A short write leaves the rest for the next round: 3 of 10 bytes written, 7 to go.
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void write_standard_error(const std::string& text) {
  write_all(2, text);
}

std::tm local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace pelto
