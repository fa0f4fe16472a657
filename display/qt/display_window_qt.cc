#include "display/qt/display_window_qt.h"

#include <algorithm>

#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace pelto {

DisplayWindow::DisplayWindow(EventLoopMode& loop)
    : loop_(loop), pointer_state_(*this, process_pointer_hidden_flag()) {
  // Moves are reported without a button held, so that the pointer is hidden on the first one.
  setMouseTracking(true);
  // The window lives until the process ends, whatever Qt would like to do on a close.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_QuitOnClose, false);
}

void DisplayWindow::show_with(const WindowSettings& settings, QScreen* screen) {
  setWindowTitle(QString::fromStdString(settings.title));
  if (!settings.decorations()) setWindowFlag(Qt::FramelessWindowHint);
  if (screen != nullptr) setScreen(screen);
  if (settings.fullscreen != FullscreenMode::None) {
    // Without a window manager nobody acts on the fullscreen state, so the window covers the
    // screen by its own geometry too; with one, the state keeps panels behind it.
    QScreen* target = screen != nullptr ? screen : this->screen();
    if (target != nullptr) setGeometry(target->geometry());
    showFullScreen();
    // At a fractional scale the logical rectangle maps back to the screen's pixels with a pixel
    // too many or too few; the screen's own pixel rectangle covers it exactly.
    if (target != nullptr && target->handle() != nullptr && windowHandle() != nullptr &&
        windowHandle()->handle() != nullptr &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
      windowHandle()->handle()->setGeometry(target->handle()->geometry());
    }
  } else {
    // Qt's sizes are logical already: it applies the screen's scale factor itself.
    const PixelSize size = windowed_client_size(settings.inner_width, settings.inner_height, 1.0);
    // Within the size of all screens together, the way Windows keeps a window within its
    // largest tracking size: a larger window could not be seen whole, and its drawing buffer
    // alone would take gigabytes. And a pixel each way at least: X shows no window of no size.
    QScreen* reference = screen != nullptr ? screen : QGuiApplication::primaryScreen();
    const QSize most =
        reference != nullptr ? reference->virtualSize() : QSize(size.width, size.height);
    resize(std::clamp(size.width, 1, std::max(1, most.width())),
           std::clamp(size.height, 1, std::max(1, most.height())));
    if (const std::optional<WindowPosition> corner = settings.position()) {
      move(corner->left, corner->top);
    }
    show();
  }
  if (windowHandle() != nullptr) windowHandle()->installEventFilter(this);
}

bool DisplayWindow::event(QEvent* event) {
  // No shortcut of Qt's own may act on a key: the display has none.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

bool DisplayWindow::eventFilter(QObject* watched, QEvent* event) {
  // An activation asked for before the window is on the screen does nothing without a window
  // manager, and the page would get no key until someone clicks: ask once it is shown.
  if (watched == windowHandle() && event->type() == QEvent::Expose && !activation_asked_ &&
      windowHandle()->isExposed()) {
    activation_asked_ = true;
    activateWindow();
  }
  return QWidget::eventFilter(watched, event);
}

void DisplayWindow::closeEvent(QCloseEvent* event) {
  // Only reported: the window stays until the process ends.
  event->ignore();
  loop_.deliver(DisplayEvent::close_requested);
  if (loop_.mode().exit) QCoreApplication::exit(loop_.mode().exit_code);
}

void DisplayWindow::enterEvent(QEnterEvent* event) {
  pointer_state_.pointer_moved_inside();
  QWidget::enterEvent(event);
}

void DisplayWindow::leaveEvent(QEvent* event) {
  pointer_state_.pointer_left();
  QWidget::leaveEvent(event);
}

void DisplayWindow::mouseMoveEvent(QMouseEvent* event) {
  pointer_state_.pointer_moved_inside();
  QWidget::mouseMoveEvent(event);
}

Result<bool> DisplayWindow::pointer_over_client_area() {
  if (windowHandle() == nullptr || !isVisible()) return Failure{"fönstret visas inte"};
  return rect().contains(mapFromGlobal(QCursor::pos(screen())));
}

void DisplayWindow::show_pointer(bool shown) {
  // The application-wide cursor takes precedence over every child's own (the web view's page
  // sets cursors of its own). The system shows it only while the pointer is over one of this
  // program's windows, so elsewhere the pointer stays as it is.
  if (shown) {
    QGuiApplication::restoreOverrideCursor();
  } else {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  }
}

}  // namespace pelto
