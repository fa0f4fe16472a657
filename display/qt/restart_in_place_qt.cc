#include "display/qt/restart_in_place_qt.h"

#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/system.h"

namespace pelto {

Result<Done> restart_in_place() {
  // The arguments as the kernel has them: Qt's own list has lost those it took for itself.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (arguments.empty()) return Failure{"/proc/self/cmdline: inga argument"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  // What the engine and the toolkit opened without close-on-exec would otherwise pile up in the
  // new run, and hold the old run's connections open.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execv("/proc/self/exe", argv.data());
  return Failure{"/proc/self/exe: " + system_error_text(static_cast<std::uint32_t>(errno))};
}

}  // namespace pelto
