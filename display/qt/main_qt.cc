// pelto-display on Linux: the customer display as a Qt program.
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "common/system.h"
#include "display/qt/display_system_qt.h"
#include "display/qt/toolkit_qt.h"
#include "display/qt/web_view_qt.h"
#include "display/qt/window_system_qt.h"
#include "display/run_display.h"

namespace {

// A stream that the caller closed must stay unused: without this, the next file or socket the
// program opens would take its number and receive the diagnostic lines.
void fill_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fill_closed_standard_streams();
  // A reader that went away must not take the display with it.
  std::signal(SIGPIPE, SIG_IGN);
  // The engine reads its switches when the application starts it.
  pelto::prepare_web_engine();
  // For the whole run, the fatal report's box included.
  std::unique_ptr<QApplication> application = pelto::open_toolkit(argv);
  pelto::QtDisplaySystem system;
  pelto::QtWindowSystem windows;
  return pelto::run_display(pelto::command_line_arguments(argc, argv), system, &windows);
}
