// The one QApplication of the process, created in main for the whole run.
//
// When no display can be opened, Qt still comes up, on its offscreen platform, so that a fatal
// report can be written and the process can end with exit code 1; the window step then refuses
// to run invisibly. An offscreen platform asked for explicitly is honoured.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QApplication>

namespace pelto {

// Creates the application. None of the program's arguments reach Qt, which would act on some
// (-platform, -reverse, ...): the display takes no argument but "--config". Qt platforms that
// give up by ending the process (eglfs without a DRM device) restart the program with the same
// arguments on the offscreen platform instead, remembering why.
std::unique_ptr<QApplication> open_toolkit(char** argv);

// Why no window can be shown on the platform Qt came up on; nothing when one can.
std::optional<std::string> why_no_window();

// Whether an error box there can be seen and dismissed by someone.
bool error_box_can_be_shown();

// Marks the time in which the fatal report's box is up: a fatal message of Qt's then ends the
// process with exit code 1 instead of aborting it, the report being written already.
void begin_error_box();

}  // namespace pelto
