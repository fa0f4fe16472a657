// The display's start-up, from the command line to the running window. Every failure ends in the
// fatal report.
#pragma once

#include <string>
#include <vector>

#include "window_steps.h"

namespace pelto {

// `arguments` starts with the program itself. With a window system the window's event loop ends
// the process; without one (a platform whose window does not exist yet) start-up ends after the
// page address, returning the exit code.
int run_display(const std::vector<std::string>& arguments, WindowSystem* windows = nullptr);

}  // namespace pelto
