#include "status/status_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "display/state/display_state.h"
#include "service/host_state.h"

namespace pelto {
namespace {

constexpr std::int64_t kNow = 1800000000;

std::string clock_text(std::int64_t unix_seconds) {
  std::string text = "T";
  return text += std::to_string(unix_seconds - kNow);
}

Observed observed(LockProbe lock, std::optional<std::string> state) {
  return Observed{lock, std::move(state), "/d/logs/kassa.state"};
}

// One case of a table: what was found, the answer's code, and its whole line where it matters.
struct Case {
  const char* label;
  Observed observed;
  int code;
  std::string line;
};

void expect_answers(const std::vector<Case>& cases,
                    const std::function<StatusReport(const Observed&)>& answer_for) {
  for (const Case& c : cases) {
    const StatusReport answer = answer_for(c.observed);
    EXPECT_EQ(answer.code, c.code) << c.label << ": " << answer.line;
    if (!c.line.empty()) {
      EXPECT_EQ(answer.line, c.line + "\n") << c.label;
    }
  }
}

HostState running(std::vector<std::int64_t> starts) {
  HostState state;
  state.running = true;
  state.pid = 77;
  state.started = starts.empty() ? 0 : starts.back();
  state.starts = std::move(starts);
  return state;
}

TEST(ServiceStatus, FollowsTheLockThenTheState) {
  HostState waiting = running({kNow - 100});
  waiting.running = false;
  waiting.last_end = "signal: 9 (SIGKILL)";
  waiting.ended = kNow - 10;
  waiting.waiting_for = "avslutades: signal: 9 (SIGKILL)";
  waiting.restart_at = kNow + 4;
  HostState log_held;  // a host that never got its log, so never started the program
  log_held.waiting_for = "kan inte öppna loggfil x.log: Sharing violation. (os error 32)";
  log_held.restart_at = kNow + 1;
  const std::string ok = host_state_text(running({kNow - 7200, kNow - 100}));
  expect_answers(
      {
          {"running", observed(LockProbe::held, ok), kStatusOk,
           "PELTO-SERVICE OK - kassa: programmet kör - pid 77, startad T-100, 1 starter senaste "
           "timmen, senaste slut: inget | starts=1;3"},
          {"three starts in the hour are well",
           observed(LockProbe::held, host_state_text(running({kNow - 3599, kNow - 2, kNow - 1}))),
           kStatusOk, ""},
          {"four are not",
           observed(LockProbe::held,
                    host_state_text(running({kNow - 3599, kNow - 3, kNow - 2, kNow - 1}))),
           kStatusWarning,
           "PELTO-SERVICE WARNING - kassa: programmet kör men har startats 4 gånger senaste timmen "
           "- "
           "pid 77, startad T-1, 4 starter senaste timmen, senaste slut: inget | starts=4;3"},
          {"a start an hour ago no longer counts",
           observed(LockProbe::held,
                    host_state_text(running({kNow - 3600, kNow - 3, kNow - 2, kNow - 1}))),
           kStatusOk, ""},
          {"waiting", observed(LockProbe::held, host_state_text(waiting)), kStatusWarning,
           "PELTO-SERVICE WARNING - kassa: värden väntar med att starta programmet till T4 "
           "(avslutades: signal: 9 (SIGKILL)) - pid 77, startad T-100, 1 starter senaste timmen, "
           "senaste slut: signal: 9 (SIGKILL) T-10 | starts=1;3"},
          {"waiting for its log", observed(LockProbe::held, host_state_text(log_held)),
           kStatusWarning,
           "PELTO-SERVICE WARNING - kassa: värden väntar med att starta programmet till T1 (kan "
           "inte "
           "öppna loggfil x.log: Sharing violation. (os error 32)) - inte startat än, 0 starter "
           "senaste timmen, senaste slut: inget | starts=0;3"},
          {"a killed host's state proves nothing", observed(LockProbe::free, ok), kStatusCritical,
           "PELTO-SERVICE CRITICAL - kassa: ingen pelto-service kör för posten - senast: pid 77, "
           "startad T-100, 1 starter senaste timmen, senaste slut: inget"},
          {"never a host", observed(LockProbe::absent, std::nullopt), kStatusCritical,
           "PELTO-SERVICE CRITICAL - kassa: ingen pelto-service kör för posten"},
          {"no host, garbage state", observed(LockProbe::free, "x"), kStatusCritical,
           "PELTO-SERVICE CRITICAL - kassa: ingen pelto-service kör för posten"},
          {"state removed", observed(LockProbe::held, std::nullopt), kStatusUnknown,
           "PELTO-SERVICE UNKNOWN - kassa: tillståndet saknas: /d/logs/kassa.state"},
          {"garbage state", observed(LockProbe::held, "{\"running\":\n"), kStatusUnknown,
           "PELTO-SERVICE UNKNOWN - kassa: kan inte läsa tillståndet: /d/logs/kassa.state: not "
           "JSON"},
          {"unreadable state",
           Observed{LockProbe::held, Failure{"Permission denied (os error 13)"}, "s"},
           kStatusUnknown,
           "PELTO-SERVICE UNKNOWN - kassa: kan inte läsa tillståndet: Permission denied (os error "
           "13)"},
          {"unreadable lock",
           Observed{Failure{"l: Is a directory (os error 21)"}, std::optional<std::string>(), "s"},
           kStatusUnknown, "PELTO-SERVICE UNKNOWN - kassa: l: Is a directory (os error 21)"},
      },
      [](const Observed& observed) { return service_status("kassa", observed, kNow, clock_text); });
}

TEST(DisplayStatus, FollowsTheLockThenTheStateAndFiveMinutes) {
  const auto state = [](bool shown, std::int64_t since, std::string fault) {
    return display_state_text({55, kNow - 1000, shown, since, std::move(fault)});
  };
  expect_answers(
      {
          {"shown", observed(LockProbe::held, state(true, kNow - 900, "")), kStatusOk,
           "PELTO-DISPLAY OK - kund: kundsidan visas sedan T-900 - pid 55, startad T-1000"},
          {"starting", observed(LockProbe::held, state(false, kNow - 1000, "")), kStatusCritical,
           ""},
          {"starting lately",
           observed(LockProbe::held, display_state_text({55, kNow - 20, false, kNow - 20,
                                                         "sidan har inte laddats"})),
           kStatusWarning,
           "PELTO-DISPLAY WARNING - kund: kundsidan visas inte sedan T-20 (20 s), startar: sidan "
           "har "
           "inte laddats - pid 55, startad T-20"},
          {"recovering",
           observed(LockProbe::held, state(false, kNow - 299, "webbläsarprocessen\navslutades")),
           kStatusWarning,
           "PELTO-DISPLAY WARNING - kund: kundsidan visas inte sedan T-299 (299 s), återhämtar "
           "sig: "
           "webbläsarprocessen avslutades - pid 55, startad T-1000"},
          {"five minutes", observed(LockProbe::held, state(false, kNow - 300, "x")),
           kStatusCritical,
           "PELTO-DISPLAY CRITICAL - kund: kundsidan har inte visats sedan T-300 (300 s), "
           "återhämtar "
           "sig: x - pid 55, startad T-1000"},
          {"a since in the future", observed(LockProbe::held, state(false, kNow + 50, "x")),
           kStatusWarning, ""},
          {"stopped or killed", observed(LockProbe::free, state(true, kNow - 900, "")),
           kStatusCritical,
           "PELTO-DISPLAY CRITICAL - kund: ingen pelto-display kör för konfigurationen"},
          {"never run", observed(LockProbe::absent, std::nullopt), kStatusCritical, ""},
          {"no state", observed(LockProbe::held, std::nullopt), kStatusUnknown, ""},
          {"garbage", observed(LockProbe::held, "{}"), kStatusUnknown,
           "PELTO-DISPLAY UNKNOWN - kund: kan inte läsa tillståndet: /d/logs/kassa.state: missing "
           "key "
           "pid (needs pid, started, page_shown, since, fault)"},
      },
      [](const Observed& observed) { return display_status("kund", observed, kNow, clock_text); });
}

TEST(StatusLine, StaysOneLineOfUtf8) {
  const StatusReport answer = unknown_status("PELTO-SERVICE", "a\nb\xff", "x\r\ny");
  EXPECT_EQ(answer.line, "PELTO-SERVICE UNKNOWN - a b\xEF\xBF\xBD: x  y\n");
  EXPECT_EQ(answer.code, kStatusUnknown);
}

}  // namespace
}  // namespace pelto
