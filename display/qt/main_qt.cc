// pelto-display on Linux: the customer display as a Qt program.
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "common/system.h"
#include "display/qt/qt_display_system.h"
#include "display/qt/qt_toolkit.h"
#include "display/qt/qt_windows.h"
#include "display/qt/web_view_qt.h"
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

class QtWindowSystem final : public pelto::WindowSystem {
 public:
  void write_standard_output(const std::string& text) override {
    pelto::write_standard_output(text);
  }
  void write_standard_error(const std::string& text) override { pelto::write_standard_error(text); }
  std::size_t list_monitors() override { return windows_.list_monitors(); }
  std::optional<pelto::MonitorInfo> describe_monitor(std::size_t position) override {
    return windows_.describe_monitor(position);
  }
  pelto::Result<pelto::Done> create_display_window(const pelto::WindowSettings& settings,
                                                   std::optional<std::size_t> monitor) override {
    return windows_.create_display_window(settings, monitor);
  }
  void hide_cursor() override { windows_.hide_cursor(); }
  pelto::Result<pelto::Done> create_web_view(const pelto::WebViewSpec& spec) override {
    return windows_.create_web_view(spec);
  }
  void run_event_loop() override { pelto::end_process(windows_.run_event_loop()); }

 private:
  pelto::QtWindows windows_;
};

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
  QtWindowSystem windows;
  return pelto::run_display(pelto::command_line_arguments(argc, argv), system, &windows);
}
