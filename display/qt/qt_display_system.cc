#include "display/qt/qt_display_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QString>

#include "common/system.h"

namespace pelto {

namespace {

// Qt's own notes about plugins it could not load would spoil the standard error that the
// fatal report has just written.
void drop_qt_message(QtMsgType, const QMessageLogContext&, const QString&) {}

// Libraries below Qt (the Wayland client among them) write their complaints about a display
// they cannot reach straight to standard error, past any message handler. The report's own line
// is there already; while the toolkit comes up, nothing else goes there.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(fcntl(2, F_DUPFD_CLOEXEC, 3)) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_;
};

bool is_interactive_platform(const QString& name) {
  // These draw into memory only: a box there could never be seen or dismissed.
  return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

}  // namespace

void QtDisplaySystem::show_error_box(const std::string& text) {
  qInstallMessageHandler(drop_qt_message);
  if (QApplication::instance() == nullptr) {
    // Without a reachable display Qt would end the process on its own; with offscreen as the
    // last choice it comes up without one, and the box is left out.
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
      platforms = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb";
    }
    qputenv("QT_QPA_PLATFORM", platforms + ";offscreen");
    static int argc = 1;
    static char name[] = "pelto-display";
    static char* argv[] = {name, nullptr};
    QuietStandardError quiet;
    new QApplication(argc, argv);  // lives until the process ends
  }
  if (!is_interactive_platform(QGuiApplication::platformName())) return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("PELTO"), QString::fromStdString(text),
                  QMessageBox::Ok);
  // A path that happens to look like markup must still be shown as it is.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtDisplaySystem::end_process(int code) {
  pelto::end_process(code);
}

std::string QtDisplaySystem::temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  if (folder != nullptr && *folder != '\0') return folder;
  return "/tmp";
}

}  // namespace pelto
