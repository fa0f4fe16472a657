#include "service/windows_command_line.h"

#include <algorithm>
#include <cctype>

#include "service/batch_command_line.h"

namespace pelto {

namespace {

bool is_folder_separator(char c) {
  return c == '\\' || c == '/';
}

bool ends_with_exe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".exe";
}

void append_argument(std::string& line, const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless they stand before a double quote.
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, '\\');  // before the closing quote
  line += '"';
}

void append_program_name(std::string& line, const std::string& program) {
  // The program name is split without escapes: only quoting matters, and a name holds no quote.
  if (!program.empty() && program.find_first_of(" \t") == std::string::npos) {
    line += program;
  } else {
    line += '"' + program + '"';
  }
}

}  // namespace

std::string windows_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      append_program_name(line, arguments[0]);
    } else {
      line += ' ';
      append_argument(line, arguments[i]);
    }
  }
  return line;
}

Result<std::string> find_program(const std::string& program, const ProgramLookup& lookup) {
  if (program.empty() || is_folder_separator(program.back())) {
    return Failure{"program path has no file name"};
  }
  bool has_folder = program.find_first_of("\\/:") != std::string::npos;
  if (has_folder) {
    if (!ends_with_exe(program) && lookup.is_file(program + ".exe")) return program + ".exe";
    return program;
  }
  const std::string name = program.find('.') == std::string::npos ? program + ".exe" : program;
  for (const std::string& folder : lookup.search_folders) {
    std::string candidate = folder;
    if (!candidate.empty() && !is_folder_separator(candidate.back())) candidate += '\\';
    candidate += name;
    if (lookup.is_file(candidate)) return candidate;
  }
  return Failure{"program not found"};
}

Result<WindowsStart> windows_start(const std::string& program, const std::string& program_file,
                                   const std::vector<std::string>& arguments,
                                   const std::string& system_folder) {
  if (!is_batch_file(program_file)) {
    std::vector<std::string> line{program};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return WindowsStart{program_file, windows_command_line(line)};
  }
  // Never a cmd.exe found elsewhere, such as in the working folder.
  if (system_folder.empty()) return Failure{"the system folder with cmd.exe is unknown"};
  Result<std::string> line = batch_command_line(program_file, arguments);
  if (!line) return Failure{line.error()};
  std::string interpreter = system_folder;
  if (!is_folder_separator(interpreter.back())) interpreter += '\\';
  return WindowsStart{interpreter + "cmd.exe", line.value()};
}

std::vector<std::string> split_search_path(const std::string& path) {
  std::vector<std::string> folders;
  size_t start = 0;
  for (;;) {
    size_t end = path.find(';', start);
    std::string folder =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    folder.erase(std::remove(folder.begin(), folder.end(), '"'), folder.end());
    if (!folder.empty()) folders.push_back(folder);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return folders;
}

}  // namespace pelto
