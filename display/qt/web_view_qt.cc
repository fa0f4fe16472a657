#include "display/qt/web_view_qt.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QObject>
#include <QQuickWidget>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWidget>

#include "common/system.h"
#include "common/utf8.h"
#include "display/qt/engine_recovery_qt.h"
#include "display/qt/page_containment_qt.h"

namespace pelto {

namespace {

std::string os_error(const std::string& path, int code) {
  return path + ": " + system_error_text(static_cast<std::uint32_t>(code));
}

// Whether a file can be made in `folder`, found by making one and taking it away again. Asking
// the permission bits is not enough: they let root through where the file system refuses it
// (read-only, or a kernel's folder behind a link), and the engine would then write nowhere.
Result<Done> write_into(const std::string& folder) {
  std::string probe = folder + "/.pelto-write-test-XXXXXX";
  const int file = mkstemp(probe.data());
  if (file < 0) return Failure{os_error(folder, errno)};
  close(file);
  unlink(probe.c_str());
  return Done{};
}

// The engine does not say when it cannot keep its data where it is told to: it falls back to
// memory and the profile is quietly lost at every start. Making the folder first turns that into
// a failure with a reason.
Result<Done> make_usable_folder(const std::string& path) {
  Result<Done> made = create_folders(path, 0700);
  if (!made) return made;
  return write_into(path);
}

// The engine runs its pages in a helper program; without it Qt ends the process on its own,
// with no message for the technician. Qt looks for it in these places.
Result<Done> find_engine_process() {
  const QByteArray chosen = qgetenv("QTWEBENGINEPROCESS_PATH");
  if (!chosen.isEmpty()) {
    if (access(chosen.constData(), X_OK) == 0) return Done{};
    return Failure{os_error(chosen.toStdString(), errno)};
  }
  const QString name = QStringLiteral("/QtWebEngineProcess");
  const QString places[] = {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                            QCoreApplication::applicationDirPath()};
  for (const QString& place : places) {
    if (access(QFile::encodeName(place + name).constData(), X_OK) == 0) return Done{};
  }
  return Failure{"QtWebEngineProcess finns inte i " + places[0].toStdString()};
}

// Keeps the page what a customer display needs: covering the window at every size, focused
// whenever the window is, and at its own zoom whatever the wheel says.
class PageKeeper : public QObject {
 public:
  PageKeeper(QWidget& window, QWebEngineView& view) : QObject(&view), window_(window), view_(view) {
    window.installEventFilter(this);
    view.installEventFilter(this);
    for (QObject* child : view.children()) watch(child);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_) {
      switch (event->type()) {
        case QEvent::Resize:
          view_.setGeometry(window_.rect());
          break;
        case QEvent::WindowActivate:
          view_.setFocus(Qt::ActiveWindowFocusReason);
          break;
        default:
          break;
      }
      return false;
    }
    if (watched == &view_) {
      if (event->type() == QEvent::ChildAdded) watch(static_cast<QChildEvent*>(event)->child());
      return false;
    }
    // The widget that the engine draws the page into and takes input from. Ctrl with the wheel
    // would zoom the page (the engine's keys do not; the tests watch both).
    if (event->type() == QEvent::Wheel) {
      return static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier;
    }
    return false;
  }

 private:
  void watch(QObject* child) {
    if (child->isWidgetType()) child->installEventFilter(this);
  }

  QWidget& window_;
  QWebEngineView& view_;
};

// The browser's own menu, without the entries that would open the developer tools, another window
// or a program, or save.
void show_context_menu(QWebEngineView* view, const QPoint& position) {
  QMenu* menu = view->createStandardContextMenu();
  remove_refused_entries(*menu, *view);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(view->mapToGlobal(position));
}

// `folder` and up to `levels - 1` of the folders above it, each only while it is empty.
void remove_if_empty(const QString& folder, int levels) {
  QDir dir(folder);
  for (int i = 0; i < levels && dir.exists() && dir.isEmpty(); ++i) {
    const QString name = dir.dirName();
    if (!dir.cdUp() || !dir.rmdir(name)) return;
  }
}

QString accept_language() {
  const QLocale locale = QLocale::system();
  if (locale.language() == QLocale::C) return QString();  // the engine's default then
  return locale.uiLanguages().value(0);
}

// A customer page is text and pictures that change every few seconds: the engine draws it with
// the processor as quickly as through OpenGL, and OpenGL costs the display a third of its memory
// for good (the graphics driver, on a till without one of its own the whole software renderer
// with its compiler, and the engine's GPU side). Qt's scene graph then draws in software too,
// and the window system's OpenGL is not even loaded. A technician who names a scene graph
// backend in QT_QUICK_BACKEND gets it, with the window system's OpenGL as Qt chooses it.
void draw_without_opengl() {
  if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) return;
  qputenv("QT_QUICK_BACKEND", "software");
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
}

}  // namespace

void prepare_web_engine() {
  // Chromium refuses to start as root with its sandbox on; everyone else keeps it.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // A remote debugging port would let anyone on the till's network drive the page.
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // Chromium's own complaints (no session bus, a GPU context retried) would fill standard error,
  // the display's channel for its warnings and fatal reports. First, so that a technician's own
  // --log-level in the variable comes later and wins.
  QByteArrayList kept = {"--log-level=3"};
  for (const QByteArray& flag : flags.split(' ')) {
    if (!flag.isEmpty() && !flag.startsWith("--remote-debugging")) kept.append(flag);
  }
  // Pinch would zoom the page; a swipe would leave it for the previous one.
  kept.append("--disable-pinch");
  kept.append("--overscroll-history-navigation=0");
  // The engine's second zygote, the one without a sandbox, is there for Chromium's helper
  // processes that run unsandboxed; Qt WebEngine runs its browser side, GPU and network as threads
  // of the display, so it would hold 8 MiB for nothing. The renderers come from the other one.
  kept.append("--no-unsandboxed-zygote");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.join(' '));
  // Qt's graphics would keep compiled shaders in ~/.cache, outside the user data folder; the
  // few that the window needs are quickly made again at each start.
  qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
  draw_without_opengl();
}

void prepare_page_host(QWidget& window) {
  // Hidden, it costs no drawing; it only makes Qt create the window the way the page needs.
  auto* stand_in = new QQuickWidget(&window);
  stand_in->hide();
}

namespace {

// The watchdog goes into every page rather than the profile: Qt WebEngine 6.4 gives a profile's
// scripts to a renderer process once, and a page whose renderer has ended gets a new process
// without them, so that no document of its would have a watchdog again. A page's own scripts go
// to each of its frames as the frame is made, in whatever process.
QWebEngineScript watchdog_script(const std::string& source) {
  QWebEngineScript watchdog;
  watchdog.setName(QStringLiteral("pelto-watchdog"));
  watchdog.setInjectionPoint(QWebEngineScript::DocumentCreation);
  watchdog.setWorldId(QWebEngineScript::MainWorld);
  watchdog.setRunsOnSubFrames(true);
  watchdog.setSourceCode(QString::fromStdString(source));
  return watchdog;
}

// A service worker that a page registers answers the page address in place of the till's
// server, for every reload of the watchdog's and through every new start, for as long as it
// stays; Qt WebEngine 6.4 has no call to list or remove one. So none is let in: the fetch of a
// worker's script is refused, which fails its registration, and the workers of earlier runs are
// taken away before the engine reads them. Cookies and storage stay.
class ServiceWorkerRefuser final : public QWebEngineUrlRequestInterceptor {
 public:
  explicit ServiceWorkerRefuser(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker) {
      info.block(true);
    }
  }
};

void forget_service_workers(const QString& data_folder) {
  QDir(data_folder + QStringLiteral("/Service Worker")).removeRecursively();
}

}  // namespace

DisplayWebView::DisplayWebView(QWebEngineProfile* profile, QWebEngineView* view,
                               std::unique_ptr<EngineRecovery> recovery)
    : profile_(profile), view_(view), recovery_(std::move(recovery)) {}

DisplayWebView::~DisplayWebView() {
  recovery_.reset();
  delete view_;  // takes its page with it
  delete profile_;
}

Result<std::unique_ptr<DisplayWebView>> make_web_view(QWidget& window, const WebViewSpec& spec,
                                                      EngineFaults& faults) {
  Result<Done> engine = find_engine_process();
  if (!engine) return Failure{engine.error()};
  // The engine takes its paths as text: a folder whose name is no UTF-8 would become another one.
  if (!is_valid_utf8(spec.data_folder)) {
    return Failure{with_replacement_characters(spec.data_folder) + ": sökvägen är inte UTF-8"};
  }
  Result<Done> folder = make_usable_folder(spec.data_folder);
  if (!folder) return Failure{folder.error()};

  // A named profile is a persistent one: cookies, storage and cache stay in the data folder. It
  // is named like the folder (the configuration name), so that displays of different
  // configurations share nothing even where the engine keeps something at its default place.
  const QString data_folder = QString::fromStdString(spec.data_folder);
  forget_service_workers(data_folder);
  auto* profile = new QWebEngineProfile(QFileInfo(data_folder).fileName());
  if (profile->isOffTheRecord()) {
    delete profile;
    return Failure{"Qt WebEngine gav ingen beständig profil"};
  }
  // The engine has already made an empty folder for the profile at its own default place; the
  // data goes to the web view data folder, so that one is taken away again if nothing is in it.
  // Before the move: the engine then writes out the preferences it began there (user_prefs.json),
  // which fails without the folder, instead of leaving a file outside the user data folder.
  remove_if_empty(profile->persistentStoragePath(), 3);
  profile->setPersistentStoragePath(data_folder);
  profile->setCachePath(data_folder + QStringLiteral("/cache"));
  // What the cache holds can always be fetched again; left to itself the engine lets it grow to a
  // share of the free disk (hundreds of MiB), on a till whose disk may be a small flash card.
  // 50 MiB still holds a customer page and a day's campaign pictures many times over.
  profile->setHttpCacheMaximumSize(50 * 1024 * 1024);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  profile->setUrlRequestInterceptor(new ServiceWorkerRefuser(profile));
  const QString language = accept_language();
  if (!language.isEmpty()) profile->setHttpAcceptLanguage(language);

  QWebEngineSettings* settings = profile->settings();
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  // The watchdog needs a document on a failed load to run in, and reload from: the error page.
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);

  // Every page of the view gets the scripts, not the profile: Qt WebEngine 6.4 gives a profile's
  // scripts to a renderer process once, and a page whose renderer was replaced would lose them.
  const QWebEngineScript watchdog = watchdog_script(spec.watchdog_script);

  auto* view = new QWebEngineView(&window);
  refuse_view_dialogs(*view);
  // Every page of the view, the first one and any that replaces it after an engine fault.
  EngineFaultLog& log = faults.log();
  const PageMaker make_page = [&log, watchdog](QWebEngineProfile* page_profile,
                                               QWebEngineView* page_view) {
    QWebEnginePage* page = create_contained_page(*page_profile, *page_view, log);
    page->scripts().insert(watchdog);
    guard_documents(*page);
    return page;
  };
  QWebEnginePage* page = make_page(profile, view);
  view->setPage(page);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view,
                   [view](const QPoint& position) { show_context_menu(view, position); });
  new PageKeeper(window, *view);
  view->setGeometry(window.rect());
  view->show();
  view->setFocus(Qt::OtherFocusReason);
  auto recovery = std::make_unique<EngineRecovery>(*view, *profile,
                                                   QUrl(QString::fromStdString(spec.page_address)),
                                                   faults, make_page, spec.page_status);
  page->setUrl(QUrl(QString::fromStdString(spec.start_address)));
  return std::make_unique<DisplayWebView>(profile, view, std::move(recovery));
}

}  // namespace pelto
