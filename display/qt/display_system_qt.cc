#include "display/qt/display_system_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "display/qt/toolkit_qt.h"

namespace pelto {

void QtDisplaySystem::show_error_box(const std::string& text) {
  // Where nobody could see or dismiss it, the box would wait for ever.
  if (QApplication::instance() == nullptr || !error_box_can_be_shown()) return;
  begin_error_box();
  QMessageBox box(QMessageBox::Critical, QStringLiteral("PELTO"), QString::fromStdString(text),
                  QMessageBox::Ok);
  // A path that happens to look like markup must still be shown as it is.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace pelto
