// A Qt style plugin of the tests that reads the fatal report's message box from inside the
// display, where no tool outside it can: the X server knows the box's title, not its text.
// Loaded with QT_PLUGIN_PATH=test-tools/qt-plugins and QT_STYLE_OVERRIDE=pelto-box-probe; it
// draws like the platform's own style, appends each message box's title and text, as one JSON
// line, to the file named by PELTO_BOX_RECORD, and then presses the box's OK button, as the
// technician would.
#include <QAbstractButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStylePlugin>
#include <QTimer>

namespace {

class BoxProbeStyle : public QProxyStyle {
 public:
  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr) return;
    QFile record(qEnvironmentVariable("PELTO_BOX_RECORD"));
    if (record.open(QIODevice::Append)) {
      const QJsonObject line{{"title", box->windowTitle()}, {"text", box->text()}};
      record.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
    }
    // Once the box is up and waiting, not while it is still being made.
    QTimer::singleShot(0, box, [box] {
      for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole) return button->click();
      }
    });
  }
};

}  // namespace

class BoxProbePlugin : public QStylePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "box_probe_style.json")

 public:
  QStyle* create(const QString& key) override {
    return key.compare(QStringLiteral("pelto-box-probe"), Qt::CaseInsensitive) == 0
               ? new BoxProbeStyle
               : nullptr;
  }
};

#include "box_probe_style.moc"
