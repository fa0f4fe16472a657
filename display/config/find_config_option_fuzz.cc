// Fuzz target: the display's scan of its command line for "--config". Input: the arguments,
// the program first, separated by NUL bytes.
//
// Holds: the path is the argument after the first "--config" that follows the program; a
// "--config" at the end is the one failure; without one there is no path. The program's own
// name never counts, whatever it is.
#include <cstdint>
#include <string>
#include <vector>

#include "common/fuzz_support.h"
#include "display/config/find_config_option.h"

using namespace pelto;
using pelto::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments = fuzz::split_all(data, size);
  const Result<std::optional<std::string>> found = find_config_option(arguments);

  std::size_t first = 1;
  while (first < arguments.size() && arguments[first] != "--config") ++first;
  if (first == arguments.size()) {
    check(found && !found.value(), "a path without --config");
  } else if (first + 1 == arguments.size()) {
    check(!found && found.error() == "--config kräver en sökväg", "--config at the end");
  } else {
    check(found && found.value() == arguments[first + 1], "not the argument after --config",
          found && found.value() ? *found.value() : std::string("(none)"));
  }
  return 0;
}
