#include "display/recovery/recovery_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "display/recovery/recording_fault_log_testing.h"

namespace pelto {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr const char* kHome = "http://localhost:8080/customer";
const PageAnswer kErrorPage{false, "chrome-error://chromewebdata/", "error"};
const PageAnswer kCustomerPage{true, "http://localhost:8080/customer?scale=2", "customer"};

const char* name(RecoveryStep step) {
  switch (step) {
    case RecoveryStep::none:
      return "none";
    case RecoveryStep::ask_page:
      return "ask";
    case RecoveryStep::end_renderer:
      return "end renderer";
    case RecoveryStep::reload_page:
      return "reload";
    case RecoveryStep::recreate_web_view:
      return "recreate";
    case RecoveryStep::restart_display:
      return "restart";
  }
  return "?";
}

// A schedule driven as the platforms drive it: next() once a second and after every event, a
// page that answers each question at once with `shown` while `answering`, and events put in at
// given seconds. Records every step but the questions, with its second, and the status hook's
// calls.
struct Driver {
  explicit Driver(
      std::uint64_t retry_seconds = 1,
      QuestionsDuringNavigation questions = QuestionsDuringNavigation::held_for_the_new_document)
      : faults(retry_seconds, log),
        schedule(
            faults, kHome,
            [this](bool page_shown, const std::string& why) {
              status.push_back(page_shown ? "shown" : "not shown: " + why);
            },
            questions) {
    schedule.web_view_created(now);
  }

  RecordingLog log;
  EngineFaults faults;
  std::vector<std::string> status;
  RecoverySchedule schedule;
  TimePoint now{};
  int second = 0;
  bool answering = true;
  bool reload_arrives = true;
  PageAnswer shown = kErrorPage;
  std::multimap<int, std::function<void()>> events;
  std::vector<std::string> steps;

  void at(int when, std::function<void()> event) { events.emplace(when, std::move(event)); }
  void fault_at(int when, EngineFault fault) {
    at(when, [this, fault] { schedule.fault(fault, "", now); });
  }
  void carry_out(RecoveryStep step) {
    if (step == RecoveryStep::none) return;
    if (step == RecoveryStep::ask_page) {
      if (answering) schedule.page_answered(shown, now);
      return;
    }
    steps.push_back(std::string(name(step)) + " " + std::to_string(second));
    // The platform tells of the navigation that it began, and of its document at once where
    // the answer comes at once (or the page stops the navigation).
    if (step == RecoveryStep::reload_page) {
      schedule.navigation_started(now);
      if (reload_arrives) schedule.document_arrived(now);
    }
  }
  std::vector<std::string> run(int until) {
    for (; second <= until; ++second, now += 1s) {
      const auto [first, last] = events.equal_range(second);
      for (auto event = first; event != last; ++event) {
        event->second();
        carry_out(schedule.next(now));
      }
      carry_out(schedule.next(now));
    }
    return steps;
  }
};

TEST(RecoverySchedule, OfTwoAnswersTheOneThatDoesMoreWinsAndTheSameOneKeepsItsFirstTime) {
  using F = EngineFault;
  struct Case {
    const char* label;
    std::vector<std::pair<int, EngineFault>> faults;
    std::vector<std::string> steps;
    std::size_t lines;
  };
  // Retry delay 3 s; the growing delay of web views and restarts is 1 s, then 2 s.
  const std::vector<Case> cases = {
      {"a reload told again keeps its time",
       {{0, F::renderer_ended}, {2, F::renderer_ended}},
       {"reload 3"},
       2},
      {"a new web view overtakes a reload",
       {{0, F::renderer_ended}, {1, F::browser_ended}},
       {"recreate 2"},
       2},
      {"a reload waits for the new web view",
       {{0, F::browser_ended}, {0, F::renderer_ended}},
       {"recreate 1"},
       2},
      {"a restart overtakes a new web view",
       {{0, F::browser_ended}, {0, F::renderer_not_started}},
       {"restart 2"},
       2},
      {"a renderer's end while a restart waits is no news",
       {{0, F::renderer_not_started}, {0, F::renderer_ended}, {1, F::renderer_not_started}},
       {"restart 1"},
       1},
      {"a hang ends the renderer at once, and its end reloads at once",
       {{0, F::page_unresponsive}, {0, F::renderer_ended}},
       {"end renderer 0", "reload 0"},
       1},
      {"a frame's renderer leaves the page alone",
       {{0, F::frame_renderer_ended}, {4, F::frame_renderer_ended}},
       {},
       2},
      {"a helper's end changes nothing", {{0, F::helper_ended}}, {}, 1},
  };
  for (const Case& c : cases) {
    Driver driver(3);
    driver.shown = kCustomerPage;
    for (const auto& [when, fault] : c.faults) driver.fault_at(when, fault);
    EXPECT_EQ(driver.run(8), c.steps) << c.label;
    EXPECT_EQ(driver.log.lines.size(), c.lines) << c.label;
  }
}

TEST(RecoverySchedule, ANavigationThatWaitsForItsAnswerIsNeitherProbedNorGivenUp) {
  struct Case {
    const char* label;
    int answer_after;  // seconds from the navigation's start; 0: never
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"a server that needs 20 s", 20, {}},
      {"a server that needs 40 s", 40, {}},
      // Given up only after the longest wait, for a navigation of the display's own.
      {"a server that never answers", 0, {"reload 62"}},
  };
  for (const Case& c : cases) {
    Driver driver;
    // The watchdog's reload of the error page leaves at 2 s; meanwhile questions are held, as
    // WebView2 holds them until the new document is there.
    driver.reload_arrives = false;
    driver.at(2, [&driver] {
      driver.schedule.navigation_started(driver.now);
      driver.answering = false;
    });
    if (c.answer_after > 0) {
      driver.at(2 + c.answer_after, [&driver] {
        driver.shown = kCustomerPage;
        driver.answering = true;
        driver.schedule.document_arrived(driver.now);
      });
    }
    EXPECT_EQ(driver.run(70), c.steps) << c.label;
    if (c.answer_after > 0) {
      EXPECT_EQ(driver.status.back(), "shown") << c.label;
    }
  }
}

TEST(RecoverySchedule, WhereTheDocumentShownAnswersDuringANavigationItIsAskedOn) {
  using Q = QuestionsDuringNavigation;
  struct Case {
    const char* label;
    bool answers;  // the document shown, while the next one is awaited
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      // A server that needs 40 s: the old document answers meanwhile, and nothing is done.
      {"the old document answers", true, {}},
      // It hangs (a loop in its unload handler): found as soon as at any other time.
      {"the old document hangs", false, {"end renderer 12"}},
  };
  for (const Case& c : cases) {
    Driver driver(1, Q::answered_by_the_document_shown);
    driver.reload_arrives = false;
    driver.at(2, [&driver, &c] {
      driver.schedule.navigation_started(driver.now);
      driver.answering = c.answers;
    });
    driver.at(42, [&driver] {
      driver.shown = kCustomerPage;
      driver.answering = true;
      driver.schedule.document_arrived(driver.now);
    });
    std::vector<std::string> steps = driver.run(45);
    if (!c.answers) steps.resize(std::min<std::size_t>(steps.size(), 1));
    EXPECT_EQ(steps, c.steps) << c.label;
  }
}

TEST(RecoverySchedule, ADocumentThatHasArrivedAndThenStandsStillIsAHang) {
  Driver driver;
  driver.shown = kCustomerPage;
  driver.at(2, [&driver] { driver.schedule.navigation_started(driver.now); });
  driver.at(30, [&driver] {
    driver.answering = false;
    driver.schedule.document_arrived(driver.now);
  });
  const std::vector<std::string> steps = driver.run(60);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "end renderer 40");
}

TEST(RecoverySchedule, ADocumentThatNobodyReloadsIsLoadedAgainWithAGrowingDelay) {
  // The error page stays: its watchdog is gone, or the page stops every reload.
  Driver driver;
  // The first after the watchdog's second delay, 2 s, then 4, 8, 16, 32 and at most 60 s.
  EXPECT_EQ(driver.run(190),
            (std::vector<std::string>{"reload 3", "reload 7", "reload 15", "reload 31", "reload 63",
                                      "reload 123", "reload 183"}));
  EXPECT_EQ(driver.log.lines.front(),
            "kassans sida visas inte och ingen laddar om den (kassans markering saknas) - "
            "sidadressen laddas på nytt");
  EXPECT_EQ(driver.status, std::vector<std::string>{"not shown: kassans markering saknas"});
}

TEST(RecoverySchedule, APageThatStopsEveryNavigationOfItsOwnCannotHoldTheReloadBack) {
  // Each second the page starts a navigation (its watchdog's reload) and stops it, each time
  // just after it has answered the display's question: the document stays, and the display's
  // reload comes as if nobody tried.
  Driver driver;
  driver.answering = false;
  for (int second = 1; second < 20; ++second) {
    driver.at(second, [&driver] {
      driver.schedule.page_answered(driver.shown, driver.now);
      driver.schedule.navigation_started(driver.now);
      driver.schedule.navigation_ended_without_document(driver.now);
    });
  }
  const std::vector<std::string> steps = driver.run(19);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "reload 3");
}

TEST(RecoverySchedule, AWatchdogThatReloadsItselfIsLeftToDoSo) {
  Driver driver;
  // A new error page every second: someone is reloading.
  for (int second = 1; second < 60; ++second) {
    driver.at(second,
              [&driver, second] { driver.shown.document = "error " + std::to_string(second); });
  }
  EXPECT_EQ(driver.run(60), std::vector<std::string>{});
}

TEST(RecoverySchedule, TheDelayStartsOverOnceTheTillsPageIsShown) {
  Driver driver;
  driver.at(20, [&driver] { driver.shown = kCustomerPage; });
  driver.at(40, [&driver] { driver.shown = PageAnswer{false, kHome, "503 page"}; });
  // Shown at 20; a 503 page at 40 is reloaded after the first delay again.
  EXPECT_EQ(driver.run(50), (std::vector<std::string>{"reload 3", "reload 7", "reload 15",
                                                      "reload 42", "reload 46"}));
}

TEST(RecoverySchedule, TheMarkerCountsOnlyAtThePageAddresssOrigin) {
  struct Case {
    PageAnswer answer;
    bool shown;
  };
  const std::vector<Case> cases = {
      {{true, "http://localhost:8080/other", "a"}, true},
      {{true, "http://LOCALHOST:8080/customer#x", "a"}, true},
      {{true, "http://localhost:8081/customer", "a"}, false},
      {{true, "http://127.0.0.1:8080/customer", "a"}, false},
      {{true, "https://localhost:8080/customer", "a"}, false},
      {{true, "data:text/html,<p id=receipt>", "a"}, false},
      {{false, "http://localhost:8080/customer", "a"}, false},
  };
  for (const Case& c : cases) {
    Driver driver;
    driver.shown = c.answer;
    const std::vector<std::string> steps = driver.run(5);
    EXPECT_EQ(steps.empty(), c.shown) << c.answer.address;
    EXPECT_EQ(driver.status.back().rfind(c.shown ? "shown" : "not shown", 0), 0u)
        << c.answer.address;
  }
  Driver elsewhere;
  elsewhere.shown = PageAnswer{true, "http://kampanj.example/", "campaign"};
  elsewhere.run(2);
  EXPECT_EQ(elsewhere.status, std::vector<std::string>{"not shown: sidan är på en annan adress: "
                                                       "http://kampanj.example/"});
}

TEST(RecoverySchedule, TheStatusIsToldAtEachChangeWithWhy) {
  Driver driver;
  driver.at(5, [&driver] { driver.shown = kCustomerPage; });
  driver.fault_at(20, EngineFault::frame_renderer_ended);
  driver.at(30, [&driver] {
    driver.schedule.fault(EngineFault::renderer_ended, "killed, exit code 9", driver.now);
    driver.shown.document = "customer again";
  });
  // The till's page between two receipts, without its marker: still the till's page.
  driver.at(50, [&driver] { driver.shown.marker = false; });
  EXPECT_EQ(driver.run(70), (std::vector<std::string>{"reload 3", "reload 31"}));
  EXPECT_EQ(driver.status,
            (std::vector<std::string>{
                "not shown: kassans markering saknas", "shown",
                "not shown: sidans renderingsprocess avslutades (killed, exit code 9)", "shown"}));
}

TEST(RecoverySchedule, ThePagesAnswerIsReadOnlyInItsOwnShape) {
  struct Case {
    const char* json;
    std::optional<PageAnswer> answer;
  };
  const std::vector<Case> cases = {
      {R"({"marker":true,"address":"http://k/","document":"1798.5"})",
       PageAnswer{true, "http://k/", "1798.5"}},
      {R"({"marker":false,"address":"","document":"","more":1})", PageAnswer{false, "", ""}},
      {"null", std::nullopt},
      {"", std::nullopt},
      {"1", std::nullopt},
      {R"({"marker":"yes","address":"http://k/","document":"1"})", std::nullopt},
      {R"({"marker":true,"document":"1"})", std::nullopt},
      {R"({"marker":true,"address":"http://k/","document":1})", std::nullopt},
      {R"({"marker":true,"address":"http://k/")", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_page_answer(c.json), c.answer) << c.json;
}

}  // namespace
}  // namespace pelto
