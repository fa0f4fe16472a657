// Windows hands a program one command-line text, which the program splits into arguments by
// the standard rules (blanks and tabs separate, double quotes group, backslashes escape double
// quotes). These build that text and find the program file the way Windows programs expect.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace pelto {

// The command line whose standard splitting gives back exactly `arguments`, the first being the
// program name (which the splitting takes up to the next blank or closing quote, without escapes).
std::string windows_command_line(const std::vector<std::string>& arguments);

struct ProgramLookup {
  std::vector<std::string> search_folders;  // program folder, system, Windows, then PATH
  std::function<bool(const std::string&)> is_file;
};

// The file that `program` names: a text with a folder part names that file (with ".exe" added
// when it lacks it and such a file exists); a bare name is searched for in the search folders,
// with ".exe" added when it has no extension.
Result<std::string> find_program(const std::string& program, const ProgramLookup& lookup);

// What CreateProcessW is given for a found program file.
struct WindowsStart {
  std::string application;
  std::string command_line;
};

// An ordinary program runs itself with the standard quoting, `program` (the text as configured)
// first; a batch file runs through the command interpreter of the system folder, with the
// interpreter's quoting, or not at all when an argument cannot be passed to it.
Result<WindowsStart> windows_start(const std::string& program, const std::string& program_file,
                                   const std::vector<std::string>& arguments,
                                   const std::string& system_folder);

// The folders of a PATH value, in order, empty ones and surrounding quotes dropped.
std::vector<std::string> split_search_path(const std::string& path);

}  // namespace pelto
