// When the display acts on its own page, and what it does: one schedule for every platform. The
// platform reports what happened (the engine's faults, a navigation's start and the arrival of
// its document, the page's answers to the display's question) and carries out the one step that
// next() gives it; every rule of timing and precedence is here.
//
// Besides the engine's faults, the schedule is the display's own watchdog, outside the page where
// no script of the page's can reach it: a top document that is not the till's page and that
// nobody reloads (its watchdog script lost with a renderer, or held back by the page) is loaded
// again with a growing delay.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "display/recovery/engine_faults.h"
#include "display/recovery/page_probe.h"

namespace pelto {

// The question put to the top document, a script expression, in a world of the display's own
// where the platform has one, so that nothing of the page's can change the answer. Any answer
// shows that the renderer runs script; its value, read by parse_page_answer, says whether the
// document holds the till's marker, where it is, and which document it is (its time origin,
// new with every document).
inline constexpr const char* kPageQuestion =
    "({marker: !!(document.getElementById('receipt') || document.querySelector('.customer')),"
    " address: String(location.href), document: String(performance.timeOrigin)})";

struct PageAnswer {
  bool marker = false;
  std::string address;
  std::string document;
  bool operator==(const PageAnswer&) const = default;
};

// The value of kPageQuestion as JSON text; nothing for any other text (no value, or a value of
// another shape).
std::optional<PageAnswer> parse_page_answer(const std::string& json);

// Told when the till's page (its marker, at the page address's origin) becomes shown, and when
// it stops being shown, with why in the words of the display log. Called on changes only.
using PageStatusHook = std::function<void(bool shown, const std::string& why)>;

// What the platform does when next() says so.
enum class RecoveryStep {
  none,
  ask_page,      // put kPageQuestion to the top document; report the answer with page_answered
  end_renderer,  // end the top document's renderer now; report its end, or the failure, as a fault
  // Load the page address afresh: past the cache and any service worker where the page address
  // is shown (the engine's error page for it included), else a plain navigation to it.
  reload_page,
  recreate_web_view,  // a new web view in the same window; report web_view_created
  restart_display,    // the program afresh in its own place; report a failure as a fault
};

// How long a navigation may wait for its answer before the display gives it up for a new one,
// and the longest of the display's own growing reload delays: a slow till server gets this long
// to answer, and a document that nobody reloads is loaded again at least this often.
inline constexpr std::chrono::seconds kLongestNavigationWait{60};
inline constexpr std::chrono::seconds kLongestReloadDelay{60};
// A document that is not the till's page is asked every second, so that the display's own reload
// follows the watchdog's delay closely; the till's page only every kProbeInterval.
inline constexpr std::chrono::seconds kNotShownProbeInterval{1};

// What becomes of a question put to the page while a navigation waits for its answer.
enum class QuestionsDuringNavigation {
  // Held until the new document has arrived, and run there (WebView2's ExecuteScript): the
  // probe's clock stops at the navigation's start and runs again when the document is there.
  held_for_the_new_document,
  // Run in the document still shown (Qt's runJavaScript): the probe goes on asking it, and a
  // document that hangs while the next one is awaited (a loop in its unload handler) is found.
  answered_by_the_document_shown,
};

class RecoverySchedule {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Decisions on the engine's faults, and their lines, are `faults`'s; its reload delay is the
  // first of the display's own.
  RecoverySchedule(
      EngineFaults& faults, std::string page_address, PageStatusHook status = {},
      QuestionsDuringNavigation questions = QuestionsDuringNavigation::held_for_the_new_document);

  // Events, each with the steady time it happened.
  void web_view_created(TimePoint now);  // the first web view, or a new one
  // The top document's navigation has begun (a reload included); the document shown may be
  // replaced at any moment, and a question to it may never be answered.
  void navigation_started(TimePoint now);
  // The navigation's new document has arrived, or the navigation ended without one: the
  // document shown now is the one to ask.
  void document_arrived(TimePoint now);
  // The navigation ended without a new document (cancelled, stopped by the page, a 204, a
  // download), where the platform can tell: the document shown is still the one last answered,
  // so a page that starts navigations of its own and stops each cannot hold the display's reload
  // back.
  void navigation_ended_without_document(TimePoint now);
  // The page's answer to kPageQuestion; nothing where the call came back without one.
  void page_answered(const std::optional<PageAnswer>& answer, TimePoint now);
  void fault(EngineFault fault, const std::string& detail, TimePoint now);

  // The one step due now, given once; call it after every event and at least once a second.
  RecoveryStep next(TimePoint now);

 private:
  struct Pending {
    EngineAction action;
    TimePoint due;
  };
  void take(const EngineResponse& response, TimePoint now);
  void tell(bool shown, const std::string& why);
  bool navigation_waits(TimePoint now) const;

  EngineFaults& faults_;
  const std::string page_address_;
  const PageStatusHook status_;
  const QuestionsDuringNavigation questions_;
  PageProbe probe_;
  std::optional<Pending> pending_;
  bool end_renderer_now_ = false;
  std::optional<TimePoint> navigating_since_;
  // The top document as last answered, since when it has stood there without being the till's
  // page, and why.
  std::string document_;
  bool document_shown_ = false;
  std::optional<TimePoint> not_shown_since_;
  std::string why_not_shown_;
  bool answer_stale_ = false;  // a new document has arrived since the last answer
  std::optional<TimePoint> last_reload_;
  const std::chrono::seconds first_reload_delay_;
  std::chrono::seconds reload_delay_;  // the display's own, growing while the page stays away
  std::optional<bool> told_;
};

}  // namespace pelto
