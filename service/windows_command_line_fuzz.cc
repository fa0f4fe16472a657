// Fuzz target: the Windows command line. Input: the program name and the arguments, separated by
// NUL bytes (no text on a command line can hold one).
//
// Holds: split back by the standard rules (implemented here, independently of the code under
// test), the command line gives exactly the argument list.
#include <cstdint>
#include <string>
#include <vector>

#include "common/fuzz_support.h"
#include "service/windows_command_line.h"

using namespace pelto;
using pelto::fuzz::check;

namespace {

// The splitting of the C runtime and CommandLineToArgvW: the program name up to the next blank or
// tab, or between double quotes without escapes; then arguments separated by blanks and tabs,
// where 2n backslashes before a double quote give n backslashes and toggle quoting, 2n + 1 give n
// and a literal double quote, other backslashes are literal, and "" inside quotes is one quote.
std::vector<std::string> split_command_line(const std::string& line) {
  std::vector<std::string> result;
  std::size_t i = 0;
  std::string program;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) program += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) program += line[i];
  }
  result.push_back(program);
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
          ++i;
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
          argument += line[i++];
      }
    }
    result.push_back(argument);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments = fuzz::split_all(data, size);
  // A Windows file name holds no double quote, so neither does the program name.
  if (arguments[0].find('"') != std::string::npos) return 0;
  const std::string line = windows_command_line(arguments);
  check(split_command_line(line) == arguments, "the line does not split back into the arguments",
        line);
  return 0;
}
