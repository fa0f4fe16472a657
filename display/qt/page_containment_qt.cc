#include "display/qt/page_containment_qt.h"

#include <QAuthenticator>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include "display/page/page_guard_script.h"
#include "display/page/page_refusals.h"

namespace pelto {

namespace {

// Qt WebEngine 6.4 puts the engine's "leave page?" question (a page with a beforeunload handler,
// once someone has tapped it) to javaScriptConfirm, with this text of its own in place of the
// page's. A page's own confirm() of the very same text is taken for that question: all it learns
// is a yes.
QString leave_question() {
  return QCoreApplication::translate(
      "QWebEnginePage",
      "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

class ContainedPage final : public QWebEnginePage {
 public:
  ContainedPage(QWebEngineProfile& profile, QObject* parent, EngineFaultLog& log)
      : QWebEnginePage(&profile, parent), refusals_(log) {
    // An address of a scheme that the engine does not load itself (mailto:, a custom one) would
    // go, after a tap, to the desktop's handler for it: another program over the screen.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // Unanswered, a permission request stays pending for ever and the page's promise with it;
    // there is nobody at the customer screen to grant anything.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
              setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    // Left alone, the engine answers a login with empty credentials again and again, dozens of
    // requests in milliseconds, which locks the till out wherever failed logins are counted.
    // A null authenticator cancels: the server's own 401 answer is shown, one request per load,
    // and the watchdog retries that page at its own pace.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) {
              *authenticator = QAuthenticator();
            });
    // Unanswered, the engine would offer the certificates of the user's store in a chooser. The
    // server hears that there is none: one that only offers client authentication still serves
    // its page, and no certificate of the till's goes to whichever frame asks.
    connect(this, &QWebEnginePage::selectClientCertificate, this,
            [this](QWebEngineClientCertificateSelection selection) {
              const QUrl host = selection.host();
              selection.selectNone();
              refusals_.refused(PageRequest::client_certificate,
                                host.host().toStdString() + ":" + std::to_string(host.port(443)));
            });
  }

 protected:
  // window.open, target=_blank and the menu's "open in new window" all end here: no window.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  // Qt's file dialog can rename and delete files, and the page would get whatever file the
  // display's user can read.
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    return {};
  }

  // A dialog would stand over the page and stop its script, the watchdog with it, until someone
  // answered it at the till.
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString& message) override {
    // Leaving is always allowed, so that no reload or navigation waits for an answer.
    return message == leave_question();
  }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;  // the page's prompt() returns null
  }

 private:
  PageRefusals refusals_;
};

// The view opens some dialogs for the page itself, as windows of its own (the colour chooser);
// no page can be asked about them. Each is kept off the screen from its making and answered
// "cancel" as it is shown: the page's input keeps its value. The view's menus are no dialogs.
class ViewDialogRefuser final : public QObject {
 public:
  explicit ViewDialogRefuser(QWebEngineView& view) : QObject(&view) {
    view.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      // Told while the dialog is being made: its kind is set by then, its class not yet.
      if (child->isWidgetType() && static_cast<QWidget*>(child)->windowType() == Qt::Dialog) {
        static_cast<QWidget*>(child)->setAttribute(Qt::WA_DontShowOnScreen);
        child->installEventFilter(this);
      }
    } else if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<QDialog*>(watched)) {
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
      }
    }
    return false;
  }
};

}  // namespace

void refuse_view_dialogs(QWebEngineView& view) {
  new ViewDialogRefuser(view);
}

QWebEnginePage* create_contained_page(QWebEngineProfile& profile, QWebEngineView& view,
                                      EngineFaultLog& log) {
  auto* page = new ContainedPage(profile, &view, log);
  // The engine already cancels a download that nobody accepts; this keeps it so whatever the
  // engine's default becomes.
  QObject::connect(&profile, &QWebEngineProfile::downloadRequested, page,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  return page;
}

void guard_documents(QWebEnginePage& page) {
  QWebEngineScript guard;
  guard.setName(QStringLiteral("pelto-page-guard"));
  guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // The page's own world: its prototypes and window are the ones replaced.
  guard.setWorldId(QWebEngineScript::MainWorld);
  guard.setRunsOnSubFrames(true);
  guard.setSourceCode(QString::fromStdString(page_guard_script()));
  page.scripts().insert(guard);
}

void remove_refused_entries(QMenu& menu, QWebEngineView& view) {
  // Qt WebEngine 6.4's menu has no print entry; saving goes through the download, which is
  // cancelled anyway, and a new window is refused, but none of them is offered.
  constexpr QWebEnginePage::WebAction kRefused[] = {
      QWebEnginePage::SavePage,
      QWebEnginePage::OpenLinkInNewWindow,
      QWebEnginePage::OpenLinkInNewTab,
      QWebEnginePage::OpenLinkInNewBackgroundTab,
      QWebEnginePage::DownloadLinkToDisk,
      QWebEnginePage::DownloadImageToDisk,
      QWebEnginePage::DownloadMediaToDisk,
      QWebEnginePage::ViewSource,
      QWebEnginePage::InspectElement,
  };
  for (const QWebEnginePage::WebAction action : kRefused) {
    menu.removeAction(view.pageAction(action));
  }
}

}  // namespace pelto
