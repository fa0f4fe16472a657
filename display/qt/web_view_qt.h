// The display's web view on Linux: Qt WebEngine (Chromium) in the display window, with a
// persistent profile in the web view data folder and the page watchdog script in every document.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "display/page/web_view_setup.h"

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace pelto {

class EngineFaults;
class EngineRecovery;

// The live web view. Releasing it closes the page before its profile, the order the engine
// needs to write the profile's data out.
class DisplayWebView {
 public:
  DisplayWebView(QWebEngineProfile* profile, QWebEngineView* view,
                 std::unique_ptr<EngineRecovery> recovery);
  DisplayWebView(const DisplayWebView&) = delete;
  DisplayWebView& operator=(const DisplayWebView&) = delete;
  ~DisplayWebView();

 private:
  QWebEngineProfile* profile_;
  QWebEngineView* view_;
  std::unique_ptr<EngineRecovery> recovery_;  // watches the page: goes before it
};

// Settles the engine's start-up switches (sandbox, remote debugging, pinch, drawing without
// OpenGL). Must run before the QApplication exists, since the engine reads them when the
// application starts it.
void prepare_web_engine();

// Readies the window, before it is first shown, for the web view that comes later. The page is
// drawn by a child that composes through the graphics hardware interface; a window already on
// the screen without such a child is destroyed and made anew when the first one arrives, which
// loses the activation asked for it and, for a moment, shows a window that then goes away.
void prepare_page_host(QWidget& window);

// Creates the web view over the whole client area of `window`, registers the watchdog script
// and starts loading the page; from then on the page is brought back from the engine's own
// faults, told to `faults`. The failure text is the cause only; the caller adds the rest of the
// fatal message.
Result<std::unique_ptr<DisplayWebView>> make_web_view(QWidget& window, const WebViewSpec& spec,
                                                      EngineFaults& faults);

}  // namespace pelto
