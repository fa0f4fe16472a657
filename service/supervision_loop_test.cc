#include "service/supervision_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pelto {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Thrown by the fakes to end a run that has no stop flag, as console mode has none.
struct RunEnded {};

// Time moves only when the supervision sleeps: by the time asked for plus `overshoot`, the
// scheduling delay of a real sleep. At `stop_at` it sets the stop flag, as a stop request would.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(milliseconds overshoot = 0ms) : overshoot_(overshoot) {}

  void stop_at(milliseconds when, std::atomic<bool>* stop) {
    stop_at_ = when;
    stop_ = stop;
  }

  std::chrono::steady_clock::time_point now() override { return origin_ + elapsed_; }
  void sleep_for(milliseconds duration) override {
    sleeps.push_back(duration);
    elapsed_ += duration + overshoot_;
    if (stop_ != nullptr && elapsed_ >= stop_at_) stop_->store(true);
    // A supervision that misses the stop would otherwise never come back.
    if (elapsed_ > 24h) throw RunEnded{};
  }

  milliseconds elapsed() const { return elapsed_; }
  std::vector<milliseconds> sleeps;

 private:
  const std::chrono::steady_clock::time_point origin_ =
      std::chrono::steady_clock::time_point{} + 1000h;
  const milliseconds overshoot_;
  milliseconds elapsed_{0};
  milliseconds stop_at_{0};
  std::atomic<bool>* stop_ = nullptr;
};

// The host's log lines, and between them in parentheses what happened to the children, each with
// the clock's time.
class Timeline final : public LogSink {
 public:
  struct Entry {
    milliseconds at;
    std::string text;
  };

  explicit Timeline(const FakeClock& clock) : clock_(clock) {}
  void write_line(std::string_view message) override { record(std::string(message)); }
  void renew() override { record("(rotation)"); }
  void record(std::string text) { entries.push_back({clock_.elapsed(), std::move(text)}); }

  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const Entry& entry : entries) texts.push_back(entry.text);
    return texts;
  }
  // The entries up to and including the first "startar om om": one attempt.
  std::vector<std::string> first_attempt() const {
    std::vector<std::string> texts;
    for (const Entry& entry : entries) {
      texts.push_back(entry.text);
      if (entry.text.starts_with("startar om om ")) break;
    }
    return texts;
  }
  std::vector<Entry> restart_lines() const {
    std::vector<Entry> lines;
    for (const Entry& entry : entries) {
      if (entry.text.starts_with("startar om om ")) lines.push_back(entry);
    }
    return lines;
  }
  std::vector<int> delays() const {
    std::vector<int> delays;
    for (const Entry& line : restart_lines()) delays.push_back(std::stoi(line.text.substr(14)));
    return delays;
  }

  std::vector<Entry> entries;

 private:
  const FakeClock& clock_;
};

// What one start attempt does.
struct Attempt {
  enum class Kind { runs, resolve_fails, start_fails, query_fails };
  Kind kind;
  milliseconds lasts;  // until the child ends or its state query fails
  std::string text;    // the exit status text, or the error text
};

Attempt runs(milliseconds lasts, std::string status = "exit code: 0") {
  return {Attempt::Kind::runs, lasts, std::move(status)};
}
Attempt fails_to_start(std::string error) {
  return {Attempt::Kind::start_fails, 0ms, std::move(error)};
}
Attempt fails_to_resolve(std::string error) {
  return {Attempt::Kind::resolve_fails, 0ms, std::move(error)};
}
Attempt query_fails(milliseconds after, std::string error) {
  return {Attempt::Kind::query_fails, after, std::move(error)};
}

class FakeChild final : public Child {
 public:
  FakeChild(const Attempt& attempt, const FakeClock& clock, Timeline& timeline)
      : attempt_(attempt), clock_(clock), timeline_(timeline), started_(clock.elapsed()) {}
  ~FakeChild() override { timeline_.record("(closed)"); }

  ChildState poll() override {
    if (clock_.elapsed() - started_ < attempt_.lasts) return {ChildState::Kind::running, {}};
    if (answered_end_) {
      // Without a sleep in between the clock would never move again.
      ADD_FAILURE() << "child asked again after its end";
      throw RunEnded{};
    }
    answered_end_ = true;
    if (attempt_.kind == Attempt::Kind::query_fails)
      return {ChildState::Kind::unknown, attempt_.text};
    return {ChildState::Kind::ended, attempt_.text};
  }
  void terminate_and_wait() override { timeline_.record("(terminated)"); }
  std::int64_t pid() const override { return 1000 + started_.count(); }

 private:
  const Attempt attempt_;
  const FakeClock& clock_;
  Timeline& timeline_;
  const milliseconds started_;
  bool answered_end_ = false;
};

// The entry "kassa" with the program "prog" and `arguments`.
LaunchSpec spec_of_prog(std::vector<std::string> arguments = {}) {
  LaunchSpec spec;
  spec.entry_name = "kassa";
  spec.program = "prog";
  spec.arguments = std::move(arguments);
  return spec;
}

// Plays the attempts in order: each resolves the entry (to `spec`) and starts it; when they are
// used up, the run ends.
class FakeLauncher final : public Launcher {
 public:
  FakeLauncher(std::vector<Attempt> script, const FakeClock& clock, Timeline& timeline)
      : script_(std::move(script)), clock_(clock), timeline_(timeline) {}

  Result<LaunchSpec> resolve(const std::string& entry_name) {
    if (resolved_ == script_.size()) throw RunEnded{};
    EXPECT_EQ(entry_name, "kassa");
    const Attempt& attempt = script_[resolved_++];
    starts.push_back(clock_.elapsed());
    if (attempt.kind == Attempt::Kind::resolve_fails) return Failure{attempt.text};
    return spec;
  }

  Result<std::unique_ptr<Child>> start(const LaunchSpec& started) override {
    EXPECT_EQ(started.program, spec.program);
    EXPECT_EQ(started.arguments, spec.arguments);
    const Attempt& attempt = script_.at(resolved_ - 1);
    if (attempt.kind == Attempt::Kind::start_fails) return Failure{attempt.text};
    return std::unique_ptr<Child>(std::make_unique<FakeChild>(attempt, clock_, timeline_));
  }

  LaunchSpec spec = spec_of_prog();
  std::vector<milliseconds> starts;

 private:
  const std::vector<Attempt> script_;
  const FakeClock& clock_;
  Timeline& timeline_;
  size_t resolved_ = 0;
};

// One supervision over fakes. Without a stop it runs as console mode does, until the script ends.
struct Supervision {
  explicit Supervision(std::vector<Attempt> script, milliseconds overshoot = 0ms)
      : clock(overshoot), timeline(clock), launcher(std::move(script), clock, timeline) {}

  void console() {
    EXPECT_THROW(supervise_with("kassa", timeline, resolver(), launcher, clock, nullptr), RunEnded);
  }
  void stopped_at(milliseconds when) {
    clock.stop_at(when, &stop);
    EXPECT_NO_THROW(supervise_with("kassa", timeline, resolver(), launcher, clock, &stop));
  }
  Resolver resolver() {
    return [this](const std::string& entry_name) { return launcher.resolve(entry_name); };
  }

  FakeClock clock;
  Timeline timeline;
  FakeLauncher launcher;
  std::atomic<bool> stop{false};
};

const std::vector<int> kGrowingDelays = {1, 2, 4, 8, 16, 32, 60, 60, 60};

TEST(SuperviseWith, EachAttemptLogsItsOutcomeAndTheDelay) {
  struct Case {
    Attempt attempt;
    std::vector<std::string> timeline;
  };
  const std::vector<Case> cases = {
      {runs(1s, "exit code: 3"),
       {"startar prog ", "avslutades: exit code: 3", "(closed)", "startar om om 1 s"}},
      // An entry that cannot be resolved is never started: no "startar" line.
      {fails_to_resolve("/var/lib/PELTO/services.json: ingen post för kassa"),
       {"kunde inte starta: /var/lib/PELTO/services.json: ingen post för kassa",
        "startar om om 1 s"}},
      // A resolved entry that the system cannot start: the "startar" line, then why.
      {fails_to_start("prog: No such file or directory (os error 2)"),
       {"startar prog ", "kunde inte starta: prog: No such file or directory (os error 2)",
        "startar om om 1 s"}},
      // Logged once and taken as an end: the child is left alone, its handles closed.
      {query_fails(1s, "Permission denied (os error 13)"),
       {"startar prog ", "kan inte följa programmet: Permission denied (os error 13)", "(closed)",
        "startar om om 1 s"}},
  };
  for (const Case& c : cases) {
    Supervision run({c.attempt, fails_to_resolve("next")});
    run.console();
    EXPECT_EQ(run.timeline.first_attempt(), c.timeline) << c.attempt.text;
  }
}

TEST(SuperviseWith, EndsAndFailuresWithinAMinuteGrowTheDelayAlike) {
  const std::vector<Attempt> quick_ends = {
      runs(0ms, "exit code: 0"),
      runs(59s, "exit code: 1"),
      fails_to_resolve("prog: No such file or directory (os error 2)"),
      query_fails(0ms, "No child processes (os error 10)"),
  };
  for (const Attempt& attempt : quick_ends) {
    Supervision run(std::vector<Attempt>(kGrowingDelays.size(), attempt));
    run.console();
    EXPECT_EQ(run.timeline.delays(), kGrowingDelays) << attempt.text;
  }
}

TEST(SuperviseWith, OnlyARunOfMoreThanAMinuteStartsTheDelayOver) {
  // The end is noticed at the first poll after it, every 300 ms from the start; that lateness
  // counts towards the minute.
  struct Case {
    const char* label;
    Attempt long_attempt;
    std::vector<int> delays;
  };
  const std::vector<Case> cases = {
      {"ends after exactly 60 s", runs(60s), {1, 2, 4, 8}},
      {"ends after 59.9 s, noticed at 60 s", runs(59900ms), {1, 2, 4, 8}},
      {"ends after 60.001 s, noticed at 60.3 s", runs(60001ms), {1, 2, 1, 2}},
      {"ends after 61 s", runs(61s), {1, 2, 1, 2}},
      {"query fails after 61 s", query_fails(61s, "e"), {1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    Supervision run({runs(0ms), fails_to_resolve("e"), c.long_attempt, runs(0ms)});
    run.console();
    EXPECT_EQ(run.timeline.delays(), c.delays) << c.label;
  }
}

TEST(SuperviseWith, PollsARunningChildEvery300Milliseconds) {
  Supervision run({runs(1000ms, "exit code: 0")});
  run.console();
  ASSERT_GE(run.timeline.entries.size(), 2u);
  EXPECT_EQ(run.timeline.entries[1].text, "avslutades: exit code: 0");
  EXPECT_EQ(run.timeline.entries[1].at, 1200ms);
  const std::vector<milliseconds> watching(run.clock.sleeps.begin(), run.clock.sleeps.begin() + 4);
  EXPECT_EQ(watching, std::vector<milliseconds>(4, 300ms));
}

TEST(SuperviseWith, PausesTheDelayMadeUpToWholeSteps) {
  // However late each sleep comes back, the pause is at least the delay and less than one more
  // step of 200 ms.
  for (milliseconds overshoot : {0ms, 7ms, 199ms}) {
    Supervision run(std::vector<Attempt>(kGrowingDelays.size(), fails_to_resolve("e")), overshoot);
    run.console();
    const std::vector<Timeline::Entry> restarts = run.timeline.restart_lines();
    ASSERT_EQ(restarts.size(), kGrowingDelays.size());
    for (size_t i = 0; i + 1 < restarts.size(); ++i) {
      const milliseconds delay = std::chrono::seconds(kGrowingDelays[i]);
      const milliseconds pause = run.launcher.starts[i + 1] - restarts[i].at;
      EXPECT_GE(pause, delay) << "overshoot " << overshoot.count() << ", " << restarts[i].text;
      EXPECT_LT(pause, delay + 200ms + overshoot)
          << "overshoot " << overshoot.count() << ", " << restarts[i].text;
    }
    EXPECT_EQ(run.clock.sleeps, std::vector<milliseconds>(run.clock.sleeps.size(), 200ms));
  }
}

TEST(SuperviseWith, AStopSetBeforehandWritesNothing) {
  Supervision run({runs(1s)});
  run.stop = true;
  supervise_with("kassa", run.timeline, run.resolver(), run.launcher, run.clock, &run.stop);
  EXPECT_TRUE(run.timeline.entries.empty());
  EXPECT_TRUE(run.launcher.starts.empty());
}

TEST(SuperviseWith, AStopEndsTheChildOnlyWhileItRuns) {
  struct Case {
    const char* label;
    Attempt attempt;
    milliseconds stop_at;
    std::vector<std::string> timeline;
  };
  const std::vector<Case> cases = {
      {"while the child runs",
       runs(10s),
       1000ms,
       {"startar prog ", "(terminated)", "stoppad", "(closed)"}},
      {"during the delay after a start failure",
       fails_to_resolve("e"),
       400ms,
       {"kunde inte starta: e", "startar om om 1 s"}},
      {"during the delay after an end",
       runs(500ms),
       1000ms,
       {"startar prog ", "avslutades: exit code: 0", "(closed)", "startar om om 1 s"}},
      {"as the delay runs out",
       fails_to_resolve("e"),
       1000ms,
       {"kunde inte starta: e", "startar om om 1 s"}},
  };
  for (const Case& c : cases) {
    // A second attempt is there to be started by mistake.
    Supervision run({c.attempt, runs(10s)});
    run.stopped_at(c.stop_at);
    EXPECT_EQ(run.timeline.texts(), c.timeline) << c.label;
    EXPECT_EQ(run.launcher.starts.size(), 1u) << c.label;
    // Seen at the next poll of a running child or at the next step of the delay.
    EXPECT_LE(run.clock.elapsed(), c.stop_at + kPollInterval) << c.label;
  }
}

TEST(SuperviseWith, TheLogMayRotateBetweenTwoRunsOnly) {
  // Not before the first attempt (the open has just rotated), not while a child runs, and not
  // after a stop (AStopEndsTheChildOnlyWhileItRuns): after each delay, before the next attempt.
  Supervision run({runs(1s), fails_to_resolve("e"), runs(1s)});
  run.console();
  EXPECT_EQ(
      run.timeline.texts(),
      (std::vector<std::string>{
          "startar prog ", "avslutades: exit code: 0", "(closed)", "startar om om 1 s",
          "(rotation)", "kunde inte starta: e", "startar om om 2 s", "(rotation)", "startar prog ",
          "avslutades: exit code: 0", "(closed)", "startar om om 4 s", "(rotation)"}));
}

TEST(SuperviseWith, EachAttemptStartsTheEntryAsResolvedThen) {
  Supervision run({runs(1s), fails_to_start("gone"), runs(1s)});
  run.launcher.spec = spec_of_prog({"--port", "8080"});
  run.console();
  // The fake launcher checks that it is handed the resolved program and arguments.
  EXPECT_EQ(run.launcher.starts.size(), 3u);
  const std::vector<std::string> texts = run.timeline.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "startar prog --port 8080"), 3) << texts[0];
}

TEST(StartingMessage, ProgramAndArgumentsJoinedWithSingleBlanks) {
  EXPECT_EQ(starting_message("/opt/kassa", {}), "startar /opt/kassa ");
  EXPECT_EQ(starting_message("/opt/kassa", {"--port", "8080"}), "startar /opt/kassa --port 8080");
  EXPECT_EQ(starting_message("C:\\Program Files\\k.exe", {"a b", "", "c"}),
            "startar C:\\Program Files\\k.exe a b  c");
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

// What the supervision tells pelto-status's state, in order.
class StateRecorder final : public HostStateSink {
 public:
  void program_started(std::int64_t pid) override {
    calls.push_back("started " + std::to_string(pid));
  }
  void program_ended(const std::string& end) override { calls.push_back("ended " + end); }
  void waiting(const std::string& why, std::int64_t seconds) override {
    calls.push_back("waiting " + std::to_string(seconds) + " s: " + why);
  }
  std::vector<std::string> calls;
};

TEST(SuperviseWith, TellsTheStateOfEachStartEndAndWaitOnly) {
  Supervision run({runs(2s, "exit code: 3"), fails_to_resolve("ingen post för kassa"),
                   fails_to_start("prog: not found"), query_fails(1s, "Permission denied"),
                   runs(10min)});
  StateRecorder state;
  run.clock.stop_at(8min, &run.stop);
  supervise_with("kassa", run.timeline, run.resolver(), run.launcher, run.clock, &run.stop, &state);
  const std::int64_t last_start = 1000 + run.launcher.starts.back().count();
  EXPECT_EQ(state.calls, (std::vector<std::string>{
                             "started 1000",
                             "ended exit code: 3",
                             "waiting 1 s: avslutades: exit code: 3",
                             "waiting 2 s: kunde inte starta: ingen post för kassa",
                             "waiting 4 s: kunde inte starta: prog: not found",
                             "started " + std::to_string(1000 + run.launcher.starts[3].count()),
                             "ended kan inte följa programmet: Permission denied",
                             "waiting 8 s: kan inte följa programmet: Permission denied",
                             "started " + std::to_string(last_start),
                         }))
      << "a stop while the program runs writes nothing: the host's lock goes with it";
}

}  // namespace
}  // namespace pelto
