// What a fault of the display's own web engine means and what the display does about it. The
// watchdog script recovers from the till server's faults, but it lives inside the page's renderer:
// when that renderer dies or hangs, or the browser behind the web view goes, nothing in the page
// is left to bring it back. The platforms report those events here and carry out the answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/restart_delay.h"

namespace pelto {

enum class EngineFault {
  renderer_ended,        // the top document's renderer: crashed, killed, out of memory
  frame_renderer_ended,  // the renderer of a frame in the page; the top document lives on
  // The top document is not the till's page (no marker, or another origin) and has stood so for
  // the display's own reload delay with nobody reloading it: its watchdog is gone or held back.
  page_not_shown,
  page_unresponsive,     // the page answered no probe within kProbeDeadline, or the engine said so
  renderer_not_ended,    // the hung renderer could not be ended
  browser_ended,         // the browser process behind the web view: the web view is closed
  recreation_failed,     // a new web view could not be created after the browser had gone
  helper_ended,          // a GPU, utility or network process: the engine starts it again itself
  renderer_not_started,  // the engine could not start a renderer for the page at all
  // A zygote, the process the engine forks its renderers from, has ended or stands still: the
  // engine starts no renderer after it, and without root its renderer ends with it.
  zygote_lost,
};

enum class EngineAction {
  none,  // the engine recovers by itself
  // Load the page address afresh after `delay`, whatever document is shown now, past the cache
  // and any service worker of the page's where the engine allows it.
  reload_page,
  end_renderer,       // end the page's renderer now; its end is then answered with reload_page
  recreate_web_view,  // release the web view and create it again in the same window after `delay`
  // Start the display program afresh in its own place after `delay`. Where the engine's browser
  // side runs inside the display's process and has lost what starts its renderers, nothing short
  // of a new process has it whole again.
  restart_display,
};

struct EngineResponse {
  EngineAction action = EngineAction::none;
  std::chrono::milliseconds delay{0};
  bool operator==(const EngineResponse&) const = default;
};

// Where the display tells of what happened to its engine: one line each, with its time, so that a
// technician can see afterwards why the screen went blank for a while. Nothing waits for an answer.
class EngineFaultLog {
 public:
  virtual ~EngineFaultLog() = default;
  virtual void write(const std::string& message) = 0;
};

// What happened, in the words of the fault's line (without what the display does about it).
std::string engine_fault_text(EngineFault fault, const std::string& detail);

class EngineFaults {
 public:
  // `retry_seconds` as in the configuration: a renderer that ended is replaced after that delay
  // (0 counting as 1 s), so that a page that crashes its renderer as it loads costs no more than
  // the watchdog's own retries of an error page.
  EngineFaults(std::uint64_t retry_seconds, EngineFaultLog& log);

  // Decides what to do about `fault` and writes its line. `detail` is the engine's own account
  // (exit status, process kind); `now` is steady time, for the browser's growing delay.
  EngineResponse report(EngineFault fault, const std::string& detail,
                        std::chrono::steady_clock::time_point now);

  // A web view has been created, first or again, at `now`.
  void web_view_created(std::chrono::steady_clock::time_point now);

  // The reload delay of a renderer's end: retrySeconds, 0 counting as 1.
  std::chrono::seconds reload_delay() const { return reload_delay_; }
  // Where the lines go, for the other things that a web view tells of.
  EngineFaultLog& log() const { return log_; }

 private:
  std::chrono::seconds reload_delay_;
  EngineFaultLog& log_;
  RestartDelay recreation_delay_;
  std::chrono::steady_clock::time_point created_{};
  // Set while the display ends a hung renderer itself: that end is already told.
  bool ending_hung_renderer_ = false;
};

}  // namespace pelto
