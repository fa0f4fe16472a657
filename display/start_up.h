// The display's start-up, from the command line to the page address. Every failure ends in the
// fatal report.
#pragma once

#include <string>
#include <vector>

namespace pelto {

// `arguments` starts with the program itself. Returns the exit code.
int run_display(const std::vector<std::string>& arguments);

}  // namespace pelto
