#include "display/recovery/recovery_schedule.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "display/page/page_origin.h"

namespace pelto {

namespace {

// Which of two waiting answers wins: the one that does more, since it does what the other would
// (a new web view loads the page, a new run makes a new web view).
int strength(EngineAction action) {
  switch (action) {
    case EngineAction::reload_page:
      return 1;
    case EngineAction::recreate_web_view:
      return 2;
    case EngineAction::restart_display:
      return 3;
    case EngineAction::none:
    case EngineAction::end_renderer:
      break;
  }
  return 0;
}

RecoveryStep step_of(EngineAction action) {
  switch (action) {
    case EngineAction::reload_page:
      return RecoveryStep::reload_page;
    case EngineAction::recreate_web_view:
      return RecoveryStep::recreate_web_view;
    case EngineAction::restart_display:
      return RecoveryStep::restart_display;
    case EngineAction::end_renderer:
      return RecoveryStep::end_renderer;
    case EngineAction::none:
      break;
  }
  return RecoveryStep::none;
}

// The faults after which the till's page is no longer on the screen.
bool takes_the_page_away(EngineFault fault) {
  switch (fault) {
    case EngineFault::frame_renderer_ended:
    case EngineFault::helper_ended:
    case EngineFault::page_not_shown:
      return false;
    default:
      return true;
  }
}

// The next of the display's own growing delays.
std::chrono::seconds longer(std::chrono::seconds delay) {
  return std::min(2 * delay, std::max(delay, kLongestReloadDelay));
}

}  // namespace

std::optional<PageAnswer> parse_page_answer(const std::string& json) {
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto marker = value.find("marker");
  const auto address = value.find("address");
  const auto document = value.find("document");
  if (marker == value.end() || !marker->is_boolean() || address == value.end() ||
      !address->is_string() || document == value.end() || !document->is_string()) {
    return std::nullopt;
  }
  return PageAnswer{marker->get<bool>(), address->get<std::string>(), document->get<std::string>()};
}

RecoverySchedule::RecoverySchedule(EngineFaults& faults, std::string page_address,
                                   PageStatusHook status, QuestionsDuringNavigation questions)
    : faults_(faults),
      page_address_(std::move(page_address)),
      status_(std::move(status)),
      questions_(questions),
      // The watchdog in the page reloads after the first delay; the display's own reload, for a
      // page whose watchdog does not, comes at the second.
      first_reload_delay_(longer(faults.reload_delay())),
      reload_delay_(first_reload_delay_) {}

void RecoverySchedule::web_view_created(TimePoint now) {
  faults_.web_view_created(now);
  probe_.restart(now);
  navigating_since_.reset();
  document_.clear();
  document_shown_ = false;
  not_shown_since_.reset();
}

void RecoverySchedule::navigation_started(TimePoint now) {
  // The clock of a navigation that waits runs from its first start: a page that starts new
  // navigations all the time cannot keep the display waiting for ever.
  if (!navigating_since_) navigating_since_ = now;
  if (questions_ == QuestionsDuringNavigation::held_for_the_new_document) probe_.forget();
}

void RecoverySchedule::document_arrived(TimePoint) {
  navigating_since_.reset();
  // The last answer was the old document's, and a question to it may go unanswered now.
  answer_stale_ = true;
  probe_.forget();
}

void RecoverySchedule::navigation_ended_without_document(TimePoint) {
  navigating_since_.reset();
}

void RecoverySchedule::page_answered(const std::optional<PageAnswer>& answer, TimePoint now) {
  if (!answer) return;
  probe_.answered();
  answer_stale_ = false;
  if (answer->document != document_) {
    document_ = answer->document;
    document_shown_ = false;
    not_shown_since_ = now;
  }
  const bool at_home = same_origin(answer->address, page_address_);
  if (answer->marker && at_home) {
    // Once the till's page, always: a page between two receipts may lack its marker for a while.
    document_shown_ = true;
    reload_delay_ = first_reload_delay_;
    tell(true, "");
    return;
  }
  if (document_shown_) return;
  why_not_shown_ = answer->marker ? "sidan är på en annan adress: " + answer->address
                                  : "kassans markering saknas";
  tell(false, why_not_shown_);
}

void RecoverySchedule::fault(EngineFault fault, const std::string& detail, TimePoint now) {
  // A new run is decided on: the page's further attempts to start a renderer only tell the same.
  if (pending_ && pending_->action == EngineAction::restart_display &&
      (fault == EngineFault::renderer_ended || fault == EngineFault::renderer_not_started)) {
    return;
  }
  const EngineResponse response = faults_.report(fault, detail, now);
  if (takes_the_page_away(fault)) {
    tell(false, engine_fault_text(fault, detail));
    document_.clear();
    document_shown_ = false;
    not_shown_since_.reset();
  }
  take(response, now);
}

void RecoverySchedule::take(const EngineResponse& response, TimePoint now) {
  if (response.action == EngineAction::none) return;
  if (response.action == EngineAction::end_renderer) {
    end_renderer_now_ = true;
    return;
  }
  const Pending offered{response.action, now + response.delay};
  if (!pending_ || strength(offered.action) > strength(pending_->action)) {
    pending_ = offered;
  } else if (offered.action == pending_->action) {
    // The same answer again: it keeps its first time, so that repeated reports cannot put it
    // off for ever.
    pending_->due = std::min(pending_->due, offered.due);
  }
  // A weaker answer is left out: the one waiting does what it would.
}

void RecoverySchedule::tell(bool shown, const std::string& why) {
  if (told_ == shown) return;
  told_ = shown;
  if (status_) status_(shown, why);
}

bool RecoverySchedule::navigation_waits(TimePoint now) const {
  return navigating_since_ && now - *navigating_since_ < kLongestNavigationWait;
}

RecoveryStep RecoverySchedule::next(TimePoint now) {
  if (end_renderer_now_) {
    end_renderer_now_ = false;
    probe_.restart(now);
    return RecoveryStep::end_renderer;
  }
  if (pending_) {
    if (now < pending_->due) return RecoveryStep::none;  // nothing is asked meanwhile
    const EngineAction action = pending_->action;
    pending_.reset();
    probe_.restart(now);
    if (action == EngineAction::reload_page) {
      last_reload_ = now;
      // Given up, if one was still waiting: the reload is the navigation now.
      navigating_since_.reset();
    }
    return step_of(action);
  }
  // The display's own watchdog: a document that is not the till's page, for the reload delay
  // since it arrived or since the display's last reload, while no navigation waits.
  if (not_shown_since_ && !document_shown_ && !answer_stale_ && !navigation_waits(now)) {
    const TimePoint since = std::max(*not_shown_since_, last_reload_.value_or(*not_shown_since_));
    if (now - since >= reload_delay_) {
      reload_delay_ = longer(reload_delay_);
      take(faults_.report(EngineFault::page_not_shown, why_not_shown_, now), now);
      return next(now);
    }
  }
  // No question while a navigation waits where the new document would be the one to answer it.
  if (questions_ == QuestionsDuringNavigation::held_for_the_new_document && navigation_waits(now)) {
    return RecoveryStep::none;
  }
  // A new document is the till's page only once it has said so.
  const std::chrono::seconds interval =
      document_shown_ && !answer_stale_ ? kProbeInterval : kNotShownProbeInterval;
  switch (probe_.tick(now, interval)) {
    case ProbeStep::none:
      return RecoveryStep::none;
    case ProbeStep::ask:
      return RecoveryStep::ask_page;
    case ProbeStep::hung:
      fault(EngineFault::page_unresponsive, "", now);
      return next(now);
  }
  return RecoveryStep::none;
}

}  // namespace pelto
