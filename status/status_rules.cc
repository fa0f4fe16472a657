#include "status/status_rules.h"

#include <algorithm>

#include "common/utf8.h"
#include "display/state/display_state.h"
#include "service/host_state.h"

namespace pelto {

namespace {

constexpr const char* kCodeWords[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

// One line whatever the texts inside hold: a fault or a path may carry line feeds and bytes that
// are not UTF-8.
StatusReport report(int code, const std::string& what, const std::string& name,
                    const std::string& text, const std::string& performance = "") {
  std::string line = what + " " + kCodeWords[code] + " - " + name + ": " + text;
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  line = with_replacement_characters(line);
  if (!performance.empty()) line += " | " + performance;
  return {code, line + "\n"};
}

// The state's text, or the UNKNOWN report's words for why there is none.
Result<std::string> state_text(const Observed& observed) {
  if (!observed.state) return Failure{"kan inte läsa tillståndet: " + observed.state.error()};
  if (!observed.state.value()) {
    return Failure{"tillståndet saknas: " + observed.state_path};
  }
  return *observed.state.value();
}

int starts_within_hour(const HostState& state, std::int64_t now) {
  return static_cast<int>(
      std::count_if(state.starts.begin(), state.starts.end(),
                    [now](auto start) { return start > now - kStartsWindowSeconds; }));
}

std::string service_facts(const HostState& state, std::int64_t now, const TimeText& time_text) {
  std::string facts = state.started == 0 ? "inte startat än"
                                         : "pid " + std::to_string(state.pid) + ", startad " +
                                               time_text(state.started);
  facts += ", " + std::to_string(starts_within_hour(state, now)) + " starter senaste timmen";
  facts += ", senaste slut: " +
           (state.last_end.empty() ? "inget" : state.last_end + " " + time_text(state.ended));
  return facts;
}

}  // namespace

StatusReport service_status(const std::string& entry_name, const Observed& observed,
                            std::int64_t now, const TimeText& time_text) {
  const std::string what = "PELTO-SERVICE";
  if (!observed.lock) return report(kStatusUnknown, what, entry_name, observed.lock.error());
  const Result<std::string> text = state_text(observed);
  std::optional<Result<HostState>> parsed;
  if (text) parsed.emplace(parse_host_state(text.value()));
  const HostState* state = parsed && parsed->ok() ? &parsed->value() : nullptr;
  if (observed.lock.value() != LockProbe::held) {
    // The last state of a host that is gone still tells how it ended.
    return report(kStatusCritical, what, entry_name,
                  "ingen pelto-service kör för posten" +
                      (state ? " - senast: " + service_facts(*state, now, time_text) : ""));
  }
  if (!text) return report(kStatusUnknown, what, entry_name, text.error());
  if (state == nullptr) {
    return report(kStatusUnknown, what, entry_name,
                  "kan inte läsa tillståndet: " + observed.state_path + ": " + parsed->error());
  }
  const int starts = starts_within_hour(*state, now);
  const std::string facts = service_facts(*state, now, time_text);
  const std::string performance =
      "starts=" + std::to_string(starts) + ";" + std::to_string(kStartsBeforeWarning);
  if (!state->running) {
    return report(kStatusWarning, what, entry_name,
                  "värden väntar med att starta programmet till " + time_text(state->restart_at) +
                      " (" + state->waiting_for + ") - " + facts,
                  performance);
  }
  if (starts > kStartsBeforeWarning) {
    return report(kStatusWarning, what, entry_name,
                  "programmet kör men har startats " + std::to_string(starts) +
                      " gånger senaste timmen - " + facts,
                  performance);
  }
  return report(kStatusOk, what, entry_name, "programmet kör - " + facts, performance);
}

StatusReport display_status(const std::string& configuration, const Observed& observed,
                            std::int64_t now, const TimeText& time_text) {
  const std::string what = "PELTO-DISPLAY";
  if (!observed.lock) return report(kStatusUnknown, what, configuration, observed.lock.error());
  if (observed.lock.value() != LockProbe::held) {
    return report(kStatusCritical, what, configuration,
                  "ingen pelto-display kör för konfigurationen");
  }
  const Result<std::string> text = state_text(observed);
  if (!text) return report(kStatusUnknown, what, configuration, text.error());
  const Result<DisplayState> state = parse_display_state(text.value());
  if (!state) {
    return report(kStatusUnknown, what, configuration,
                  "kan inte läsa tillståndet: " + observed.state_path + ": " + state.error());
  }
  const std::string facts =
      "pid " + std::to_string(state->pid) + ", startad " + time_text(state->started);
  if (state->page_shown) {
    return report(kStatusOk, what, configuration,
                  "kundsidan visas sedan " + time_text(state->since) + " - " + facts);
  }
  const std::int64_t elapsed = std::max<std::int64_t>(0, now - state->since);
  // Not shown since the start: the display is still starting; else it lost the page and
  // recovers.
  const std::string phase = state->since <= state->started ? "startar" : "återhämtar sig";
  const std::string fault = state->fault.empty() ? "" : ": " + state->fault;
  if (elapsed >= kDisplayDownSeconds) {
    return report(kStatusCritical, what, configuration,
                  "kundsidan har inte visats sedan " + time_text(state->since) + " (" +
                      std::to_string(elapsed) + " s), " + phase + fault + " - " + facts);
  }
  return report(kStatusWarning, what, configuration,
                "kundsidan visas inte sedan " + time_text(state->since) + " (" +
                    std::to_string(elapsed) + " s), " + phase + fault + " - " + facts);
}

StatusReport unknown_status(const std::string& what, const std::string& name,
                            const std::string& why) {
  return report(kStatusUnknown, what, name, why);
}

}  // namespace pelto
