#include "display/recovery/engine_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/recovery/recording_fault_log_testing.h"

namespace pelto {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

const TimePoint kStart{};

TEST(EngineFaults, EachFaultHasItsActionAndOneLineNamingWhatHappened) {
  struct Case {
    EngineFault fault;
    std::string detail;
    EngineResponse response;
    std::string line;
  };
  const std::vector<Case> cases = {
      {EngineFault::renderer_ended,
       "crashed, exit code 139",
       {EngineAction::reload_page, 3s},
       "sidans renderingsprocess avslutades (crashed, exit code 139) - sidan laddas om om 3 s"},
      {EngineFault::frame_renderer_ended,
       "",
       {EngineAction::none, 0s},
       "en ram i sidan förlorade sin renderingsprocess - kassans sida lämnas som den är"},
      {EngineFault::page_not_shown,
       "kassans markering saknas",
       {EngineAction::reload_page, 0s},
       "kassans sida visas inte och ingen laddar om den (kassans markering saknas) - sidadressen "
       "laddas på nytt"},
      {EngineFault::page_unresponsive,
       "",
       {EngineAction::end_renderer, 0s},
       "sidan har inte svarat på 10 s - renderingsprocessen avslutas och sidan laddas om"},
      {EngineFault::page_unresponsive,
       "renderer, exit code: 0",
       {EngineAction::end_renderer, 0s},
       "sidan svarar inte (renderer, exit code: 0) - renderingsprocessen avslutas och sidan laddas "
       "om"},
      {EngineFault::browser_ended,
       "exit code 1",
       {EngineAction::recreate_web_view, 1s},
       "webbläsarprocessen avslutades (exit code 1) - webbvyn skapas på nytt om 1 s"},
      {EngineFault::renderer_not_ended,
       "access denied",
       {EngineAction::recreate_web_view, 1s},
       "renderingsprocessen kunde inte avslutas (access denied) - webbvyn skapas på nytt om 1 s"},
      {EngineFault::recreation_failed,
       "WebView2 error: 0x80004005",
       {EngineAction::recreate_web_view, 1s},
       "webbvyn kunde inte skapas på nytt: WebView2 error: 0x80004005 - nytt försök om 1 s"},
      {EngineFault::renderer_not_started,
       "status -1, exit code 1002",
       {EngineAction::restart_display, 1s},
       "ingen renderingsprocess kunde startas (status -1, exit code 1002) - skärmen startas om om "
       "1 s"},
      {EngineFault::zygote_lost,
       "pid 4048 avslutades, signal 9",
       {EngineAction::restart_display, 1s},
       "motorn har förlorat en zygotprocess (pid 4048 avslutades, signal 9) - skärmen startas om "
       "om 1 s"},
      {EngineFault::helper_ended,
       "GPU",
       {EngineAction::none, 0s},
       "en av motorns hjälpprocesser avslutades (GPU) - motorn startar den på nytt själv"},
  };
  for (const Case& c : cases) {
    RecordingLog log;
    EngineFaults faults(3, log);
    faults.web_view_created(kStart);
    EXPECT_EQ(faults.report(c.fault, c.detail, kStart + 2min), c.response) << c.line;
    EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
  }
}

TEST(EngineFaults, TheReloadWaitsTheConfiguredRetryDelayWithZeroAsOneSecond) {
  struct Case {
    std::uint64_t retry_seconds;
    std::chrono::milliseconds delay;
  };
  for (const Case& c :
       std::vector<Case>{{0, 1s}, {1, 1s}, {45, 45s}, {18446744073709551615u, 2147483s}}) {
    RecordingLog log;
    EngineFaults faults(c.retry_seconds, log);
    EXPECT_EQ(faults.report(EngineFault::renderer_ended, "", kStart).delay, c.delay)
        << c.retry_seconds;
  }
}

TEST(EngineFaults, AHungRendererThatTheDisplayEndsIsToldOnceAndReloadedAtOnce) {
  RecordingLog log;
  EngineFaults faults(3, log);
  faults.web_view_created(kStart);
  EXPECT_EQ(faults.report(EngineFault::page_unresponsive, "", kStart).action,
            EngineAction::end_renderer);
  EXPECT_EQ(faults.report(EngineFault::renderer_ended, "killed", kStart),
            (EngineResponse{EngineAction::reload_page, 0s}));
  EXPECT_EQ(log.lines.size(), 1u);
  // A later crash of its own is told again and waits the retry delay.
  EXPECT_EQ(faults.report(EngineFault::renderer_ended, "crashed", kStart),
            (EngineResponse{EngineAction::reload_page, 3s}));
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST(EngineFaults, TheBrowserIsReplacedAfterAGrowingDelayThatStartsOverAfterALongRun) {
  RecordingLog log;
  EngineFaults faults(3, log);
  std::vector<long long> delays;
  TimePoint now = kStart;
  faults.web_view_created(now);
  const auto browser_ends_after = [&](std::chrono::seconds ran) {
    now += ran;
    const EngineResponse response = faults.report(EngineFault::browser_ended, "", now);
    EXPECT_EQ(response.action, EngineAction::recreate_web_view);
    delays.push_back(std::chrono::duration_cast<std::chrono::seconds>(response.delay).count());
    now += response.delay;
  };
  // The first web view ran for an hour; each new one fails soon, and one that fails to be
  // created at all counts like one that ended at once.
  browser_ends_after(1h);
  for (int i = 0; i < 3; ++i) {
    faults.web_view_created(now);
    browser_ends_after(5s);
  }
  EXPECT_EQ(faults.report(EngineFault::recreation_failed, "x", now).delay, 16s);
  faults.web_view_created(now + 16s);
  now += 16s;
  browser_ends_after(2min);
  EXPECT_EQ(delays, (std::vector<long long>{1, 2, 4, 8, 1}));
}

}  // namespace
}  // namespace pelto
