#include "display/qt/toolkit_qt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QString>

#include "common/system.h"
#include "common/utf8.h"

namespace pelto {

namespace {

// Set for the program's own restart on the offscreen platform: the process id (which a restart
// keeps, and which a parent cannot have set for us by chance), then why the platform failed.
constexpr char kFailureVariable[] = "PELTO_QT_PLATFORM_FAILURE";
constexpr char kRequestedVariable[] = "PELTO_QT_PLATFORM_REQUESTED";

enum class Phase { opening, running, error_box };

Phase phase = Phase::opening;
char** program_arguments = nullptr;
bool restarted = false;
bool fell_back = false;
std::string requested_platforms;  // what Qt was asked to open, before the offscreen fallback
std::string open_failure;         // Qt's fatal message from the attempt before the restart
int saved_standard_error = -1;    // the real standard error while Qt's complaints are silenced

// Standard error as the program got it, for a line of its own or for the restarted program.
void restore_standard_error() {
  if (saved_standard_error >= 0) dup2(saved_standard_error, 2);
}

std::string text_of(const QString& text) {
  return with_replacement_characters(text.toStdString());
}

std::string process_tag() {
  return std::to_string(getpid()) + ":";
}

[[noreturn]] void give_up(const std::string& reason) {
  restore_standard_error();
  write_standard_error("pelto display: " + reason + "\n");
  end_process(1);
}

// Qt ends the process after a fatal message, wherever it comes from. While Qt opens its platform
// that is a display that cannot be used: the program starts afresh on the offscreen platform, so
// that the start-up still reaches its fatal report.
void restart_on_offscreen(const std::string& reason) {
  if (restarted || program_arguments == nullptr) give_up(reason);
  setenv(kFailureVariable, (process_tag() + reason).c_str(), 1);
  setenv(kRequestedVariable, (process_tag() + requested_platforms).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  restore_standard_error();
  execv("/proc/self/exe", program_arguments);
  give_up(reason);
}

// Qt's own notes would spoil the standard streams, whose lines the technician reads.
void on_qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) return;
  switch (phase) {
    case Phase::opening:
      restart_on_offscreen(text_of(message));
      break;
    case Phase::error_box:
      // The report is on standard error and in the log already; only the box is lost.
      end_process(1);
    case Phase::running:
      break;
  }
}

// The value of a variable that this process set for itself before a restart, removed so that
// no program started from here sees it.
std::optional<std::string> take_own_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string text = value;
  unsetenv(name);
  const std::string tag = process_tag();
  if (text.compare(0, tag.size(), tag) != 0) return std::nullopt;
  return text.substr(tag.size());
}

bool names_offscreen(const QByteArray& platforms) {
  for (const QByteArray& entry : platforms.split(';')) {
    if (entry.split(':').front().trimmed() == "offscreen") return true;
  }
  return false;
}

// Libraries below Qt (the Wayland client among them) write their complaints about a display
// they cannot reach straight to standard error, past any message handler.
class QuietStandardError {
 public:
  QuietStandardError() {
    saved_standard_error = fcntl(2, F_DUPFD_CLOEXEC, 3);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_standard_error >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStandardError() {
    if (saved_standard_error < 0) return;
    restore_standard_error();
    close(saved_standard_error);
    saved_standard_error = -1;
  }
};

std::string describe_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::string(name) + " är inte satt";
  return std::string(name) + "=" + with_replacement_characters(value);
}

bool shows_windows_to_people(const QString& platform) {
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")) ||
         platform == QLatin1String("eglfs") || platform == QLatin1String("linuxfb");
}

}  // namespace

std::unique_ptr<QApplication> open_toolkit(char** argv) {
  program_arguments = argv;
  qInstallMessageHandler(on_qt_message);
  std::optional<std::string> failure = take_own_variable(kFailureVariable);
  std::optional<std::string> requested = take_own_variable(kRequestedVariable);
  restarted = failure.has_value() && requested.has_value();
  const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
  const bool asked_was_set = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
  bool offscreen_asked_for = false;
  if (restarted) {
    open_failure = *failure;
    requested_platforms = *requested;
  } else {
    QByteArray platforms = asked;
    if (platforms.isEmpty()) {
      platforms = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb";
    }
    offscreen_asked_for = names_offscreen(platforms);
    requested_platforms = platforms.toStdString();
    qputenv("QT_QPA_PLATFORM", platforms + ";offscreen");
  }
  std::unique_ptr<QApplication> application;
  {
    QuietStandardError quiet;
    static int qt_argc = 1;
    static char qt_name[] = "pelto-display";
    static char* qt_argv[] = {qt_name, nullptr};
    application = std::make_unique<QApplication>(qt_argc, qt_argv);
  }
  phase = Phase::running;
  fell_back = restarted || (QGuiApplication::platformName() == QLatin1String("offscreen") &&
                            !offscreen_asked_for);
  // The programs started from here (the web view's among them) get the environment as it was.
  if (!restarted) {
    if (asked_was_set) {
      qputenv("QT_QPA_PLATFORM", asked);
    } else {
      qunsetenv("QT_QPA_PLATFORM");
    }
  }
  return application;
}

std::optional<std::string> why_no_window() {
  const QString platform = QGuiApplication::platformName();
  if (fell_back) {
    std::string reason = "ingen skärm kunde öppnas med Qt-plattformen " + requested_platforms;
    if (!open_failure.empty()) reason += ": " + open_failure;
    return reason + " (" + describe_variable("DISPLAY") + ", " +
           describe_variable("WAYLAND_DISPLAY") + ")";
  }
  if (QGuiApplication::screens().isEmpty()) {
    return "Qt-plattformen " + text_of(platform) + " har ingen skärm";
  }
  if (platform == QLatin1String("vkkhrdisplay")) {
    return "Qt-plattformen vkkhrdisplay visar bara Vulkan-ytor, inga fönster";
  }
  return std::nullopt;
}

bool error_box_can_be_shown() {
  if (fell_back || QGuiApplication::screens().isEmpty()) return false;
  return shows_windows_to_people(QGuiApplication::platformName());
}

void begin_error_box() {
  phase = Phase::error_box;
}

}  // namespace pelto
