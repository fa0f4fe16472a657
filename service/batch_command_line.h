// Batch files (.bat, .cmd) are run by the command interpreter, which reads its command line by
// rules of its own: outside double quotes & | < > ( ) ^ join or end commands, and %NAME% is
// replaced by the variable's value everywhere, quotes or not. An argument passed to a batch file
// with the quoting of ordinary programs can therefore arrive cut, changed, or run other commands.
// These build the interpreter's command line by the rules that language runtimes adopted in 2024
// for the same problem, and refuse what no quoting can carry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace pelto {

// The longest command the interpreter reads; the rest of a longer one is dropped.
inline constexpr size_t kLongestInterpreterCommand = 8191;

// Whether Windows runs this program file through the command interpreter: its name ends in
// ".bat" or ".cmd" in any letter case, trailing dots and blanks ignored as the file system
// ignores them.
bool is_batch_file(std::string_view program_file);

// The interpreter's command line ("cmd.exe /e:ON /v:OFF /d /c ...") that runs `script` with
// exactly `arguments` as the batch file sees them in %1... and passes them on with %*. Fails,
// naming the argument, for an argument with a line break or a nul character, and when the
// command would be longer than the interpreter reads.
Result<std::string> batch_command_line(const std::string& script,
                                       const std::vector<std::string>& arguments);

}  // namespace pelto
