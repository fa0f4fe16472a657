#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QString>

#include "platform.h"

namespace pelto {

namespace {

// Qt's own notes about plugins it could not load would spoil the standard error that the
// fatal report has just written.
void drop_qt_message(QtMsgType, const QMessageLogContext&, const QString&) {}

bool is_interactive_platform(const QString& name) {
  // These draw into memory only: a box there could never be seen or dismissed.
  return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

}  // namespace

void show_error_box(const std::string& text) {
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
    new QApplication(argc, argv);  // lives until the process ends
  }
  if (!is_interactive_platform(QGuiApplication::platformName())) return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("PELTO"), QString::fromStdString(text),
                  QMessageBox::Ok);
  // A path that happens to look like markup must still be shown as it is.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace pelto
