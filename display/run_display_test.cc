#include "display/run_display.h"

#include <gtest/gtest.h>

#include "display/page/watchdog_script.h"
#include "display/recovery/recovery_schedule.h"
#include "display/state/display_state.h"
#include "display/state/display_state_keeper.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace pelto {
namespace {

// The end of the process, which the fake turns into an exception so that the test goes on.
struct ProcessEnded {
  int code;
};

// A system that records every effect, in order, as one line each.
class FakeDisplaySystem final : public DisplaySystem {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> steps;

  WebEngine web_engine() override { return WebEngine::webview2; }
  void write_standard_output(const std::string& text) override { steps.push_back("out: " + text); }
  void write_standard_error(const std::string& text) override { steps.push_back("err: " + text); }
  ConfigFiles config_files() override {
    ConfigFiles config;
    config.style = PathStyle::windows;
    config.program_folder = "C:\\PELTO";
    config.exists = [this](const std::string& path) { return files.count(path) > 0; };
    config.read = [this](const std::string& path) -> Result<std::optional<std::string>> {
      steps.push_back("read: " + path);
      auto it = files.find(path);
      if (it == files.end()) return std::optional<std::string>();
      return std::optional<std::string>(it->second);
    };
    return config;
  }
  UserFolderFacts user_folder_facts() override {
    UserFolderFacts facts;
    facts.local_app_data = "C:\\Users\\k\\AppData\\Local";
    facts.temporary_folder = [] { return std::string("C:\\Temp"); };
    facts.style = PathStyle::windows;
    return facts;
  }
  void create_folders(const std::string& path) override { steps.push_back("mkdir: " + path); }
  void append_to_file(const std::string& path, const std::string& text) override {
    steps.push_back("append: " + path + ": " + text);
  }
  std::map<std::string, std::uint64_t> sizes;
  std::optional<std::uint64_t> file_size(const std::string& path) override {
    auto it = sizes.find(path);
    if (it == sizes.end()) return std::nullopt;
    return it->second;
  }
  bool rename_replacing(const std::string& from, const std::string& to) override {
    steps.push_back("rename: " + from + " -> " + to);
    return true;
  }
  void show_error_box(const std::string& text, std::chrono::seconds close_after) override {
    steps.push_back("box (" + std::to_string(close_after.count()) + " s): " + text);
  }
  std::int64_t process_id() override { return 4711; }
  std::int64_t now = 1798761600;
  std::int64_t unix_time() override { return now; }
  std::size_t replaced = 0;
  bool state_folder_refuses = false;
  Result<Done> replace_file_content(const std::string& path, const std::string& text) override {
    ++replaced;
    if (state_folder_refuses) return Failure{path + ": Access is denied. (os error 5)"};
    files[path] = text;
    return Done{};
  }
  Result<Done> screen = Done{};
  Result<Done> keep_screen_on() override {
    steps.push_back("keep screen on");
    return screen;
  }
  LockResult lock;
  LockResult hold_lock(const std::string& path) override {
    steps.push_back("lock: " + path);
    return lock;
  }
  std::tm local_time() override {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 20;
    time.tm_hour = 17;
    time.tm_min = 50;
    time.tm_sec = 1;
    return time;
  }
  void end_process(int code) override {
    steps.push_back("exit: " + std::to_string(code));
    throw ProcessEnded{code};
  }
};

// Runs the flow to its end, whichever way it ends; the exit code is the last step.
std::vector<std::string> run(FakeDisplaySystem& system, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "pelto-display.exe");
  try {
    system.steps.push_back("exit: " + std::to_string(run_display(arguments, system)));
  } catch (const ProcessEnded&) {
  }
  return system.steps;
}

const std::string kLog = "C:\\Users\\k\\AppData\\Local\\PELTO\\pelto-display.log";

// The steps of a fatal report of `message`, in the order that keeps the box and the exit code
// reachable whatever fails before them.
std::vector<std::string> fatal_steps(const std::string& message, bool box = true) {
  std::vector<std::string> steps = {"err: pelto display: " + message + "\n",
                                    "mkdir: C:\\Users\\k\\AppData\\Local\\PELTO",
                                    "append: " + kLog + ": pelto display: " + message + "\n"};
  if (box) steps.push_back("box (60 s): " + message + "\n\nLogg: " + kLog);
  steps.push_back("exit: 1");
  return steps;
}

TEST(RunDisplay, ReadsTheConfigurationThenPrintsThePageAddress) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> files;
    std::vector<std::string> arguments;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"no file anywhere",
       {},
       {},
       {"read: display.json", "out: pelto display -> http://127.0.0.1:8090/customer\n", "exit: 0"}},
      {"beside the program",
       {{"C:\\PELTO\\display.json", R"({"port": 81})"}},
       {},
       {"read: C:\\PELTO\\display.json", "out: pelto display -> http://127.0.0.1:81/customer\n",
        "exit: 0"}},
      {"named on the command line",
       {{"kund.json", R"({"host": "kassa", "panel": "2"})"}},
       {"x", "--config", "kund.json", "--config", "other.json"},
       {"read: kund.json", "out: pelto display -> http://kassa:8090/customer?panel=2\n",
        "exit: 0"}},
  };
  for (const Case& c : cases) {
    FakeDisplaySystem system;
    system.files = c.files;
    EXPECT_EQ(run(system, c.arguments), c.steps) << c.label;
  }
}

TEST(RunDisplay, EveryStartUpFailureEndsInTheOneFatalReport) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> files;
    std::vector<std::string> arguments;
    std::vector<std::string> before;  // the steps before the report
    std::string message;
  };
  const std::vector<Case> cases = {
      {"--config without a path", {}, {"--config"}, {}, "--config kräver en sökväg"},
      {"a configuration that is no JSON",
       {{"display.json", "{"}},
       {},
       {"read: display.json"},
       "display.json: syntax error while parsing object key - unexpected end of input; "
       "expected string literal at line 1 column 2"},
      {"a value of the wrong type",
       {{"a.json", R"({"port": "81"})"}},
       {"--config", "a.json"},
       {"read: a.json"},
       "a.json: invalid type for `port`: string \"81\", expected an integer from 0 to 65535 at "
       "line 1 column 13"},
      // Standard error and the log are UTF-8 text, whatever bytes a Linux path holds.
      {"a path that is not UTF-8",
       {{"k\xFF.json", "["}},
       {"--config", "k\xFF.json"},
       {"read: k\xFF.json"},
       "k\xEF\xBF\xBD.json: syntax error while parsing value - unexpected end of input; expected "
       "'[', '{', or a literal at line 1 column 2"},
  };
  for (const Case& c : cases) {
    FakeDisplaySystem system;
    system.files = c.files;
    std::vector<std::string> expected = c.before;
    for (const std::string& step : fatal_steps(c.message)) expected.push_back(step);
    // Nothing of the normal start (no page address) after a failure.
    EXPECT_EQ(run(system, c.arguments), expected) << c.label;
  }
}

// The window and web view steps, recorded into the same list as the system's effects.
class FakeWindowSystem final : public WindowSystem {
 public:
  explicit FakeWindowSystem(std::vector<std::string>& steps) : steps_(steps) {}

  std::string web_view_error;

  std::size_t list_monitors() override { return 0; }
  std::optional<MonitorInfo> describe_monitor(std::size_t) override { return std::nullopt; }
  Result<Done> create_display_window(const WindowSettings&) override {
    steps_.push_back("window");
    return Done{};
  }
  void hide_cursor() override { steps_.push_back("hide cursor"); }
  Result<Done> create_web_view(const WebViewSpec& spec, EngineFaults& faults) override {
    steps_.push_back("web view: " + spec.data_folder + " " + spec.start_address + " then " +
                     spec.page_address);
    script = spec.watchdog_script;
    spec_ = spec;
    faults_ = &faults;
    if (!web_view_error.empty()) return Failure{web_view_error};
    return Done{};
  }
  void run_event_loop() override {
    steps_.push_back("loop");
    if (renderer_dies) {
      // As the platforms do: one recovery schedule over the web view it was handed.
      RecoverySchedule schedule(*faults_, spec_.page_address, spec_.page_status);
      const std::chrono::steady_clock::time_point now{};
      schedule.web_view_created(now);
      schedule.fault(EngineFault::renderer_ended, "killed", now);
      const std::chrono::milliseconds delay = faults_->reload_delay();
      if (schedule.next(now + delay) == RecoveryStep::reload_page) {
        steps_.push_back("reload after " + std::to_string(delay.count()) + " ms");
      }
    }
    throw ProcessEnded{0};
  }

  std::string script;
  bool renderer_dies = false;

 private:
  std::vector<std::string>& steps_;
  WebViewSpec spec_;
  EngineFaults* faults_ = nullptr;
};

TEST(RunDisplay, TheWebViewComesAfterTheWindowAndBeforeTheLoop) {
  const std::string folder = "C:\\Users\\k\\AppData\\Local\\PELTO\\webview\\kassa2";
  const std::string description = "WebView2 error: 0x80070002 File not found. (x)";
  const std::string message =
      "kunde inte skapa webbvyn: WebView2 error: 0x80070002 File not found. (x)\n\nPå Windows "
      "krävs Microsoft Edge WebView2 Runtime - den ingår i Windows 11 och finns på de flesta "
      "datorer "
      "med Windows 10; där den saknas installeras Microsofts Evergreen WebView2 Runtime.";
  for (const bool fails : {false, true}) {
    FakeDisplaySystem system;
    system.files["D:\\kassor\\kassa2.json"] = R"({"retrySeconds": 0, "hideCursor": true})";
    FakeWindowSystem windows(system.steps);
    if (fails) windows.web_view_error = description;
    try {
      run_display({"pelto-display.exe", "--config", "D:\\kassor\\kassa2.json"}, system, &windows);
    } catch (const ProcessEnded&) {
    }
    std::vector<std::string> expected = {
        "read: D:\\kassor\\kassa2.json",
        "out: pelto display -> http://127.0.0.1:8090/customer\n",
        "lock: " + folder + "\\display.lock",
        "out: skärm: ingen hittad - fönstret hamnar där systemet vill\n",
        "window",
        "hide cursor",
        "keep screen on",
        "web view: " + folder + " data:text/html, then http://127.0.0.1:8090/customer"};
    if (fails) {
      for (const std::string& step : fatal_steps(message)) expected.push_back(step);
    } else {
      expected.push_back("loop");
    }
    EXPECT_EQ(system.steps, expected) << (fails ? "failing" : "working") << " web view";
    // A delay of 0 counts as one second; the start document goes on to the page address.
    EXPECT_EQ(windows.script, build_watchdog_script(1, "http://127.0.0.1:8090/customer"));
  }
}

TEST(RunDisplay, AConfigurationThatAnotherDisplayShowsEndsBeforeItsWindow) {
  const std::string folder = "C:\\Users\\k\\AppData\\Local\\PELTO\\webview\\kassa2";
  const std::string lock = folder + "\\display.lock";
  const std::vector<std::string> start = {"read: D:\\kassor\\kassa2.json",
                                          "out: pelto display -> http://127.0.0.1:8090/customer\n",
                                          "lock: " + lock};
  const std::vector<std::string> shown = {
      "out: skärm: ingen hittad - fönstret hamnar där systemet vill\n",
      "window",
      "hide cursor",
      "keep screen on",
      "web view: " + folder + " data:text/html, then http://127.0.0.1:8090/customer",
      "loop"};
  struct Case {
    LockOutcome outcome;
    const char* error;
    std::vector<std::string> rest;
  };
  const std::vector<Case> cases = {
      {LockOutcome::held, "", shown},
      // No lock file can be made at all: no second display, and the web view meets the same
      // folder and reports what is wrong with it.
      {LockOutcome::no_file, "", shown},
      // The first display's page is on the screen: no box over it.
      {LockOutcome::held_elsewhere, "",
       fatal_steps(
           "konfigurationen kassa2 visas redan av en annan pelto-display - den använder " + folder,
           false)},
      {LockOutcome::unusable, "Access is denied. (os error 5)",
       fatal_steps("konfigurationen kassa2 kan inte låsas: " + lock +
                   ": Access is denied. (os error 5)")},
  };
  for (const Case& c : cases) {
    FakeDisplaySystem system;
    system.files["D:\\kassor\\kassa2.json"] = "{}";
    system.lock = {c.outcome, c.error};
    FakeWindowSystem windows(system.steps);
    try {
      run_display({"pelto-display.exe", "--config", "D:\\kassor\\kassa2.json"}, system, &windows);
    } catch (const ProcessEnded&) {
    }
    std::vector<std::string> expected = start;
    expected.insert(expected.end(), c.rest.begin(), c.rest.end());
    EXPECT_EQ(system.steps, expected) << static_cast<int>(c.outcome);
    // The state only beside a lock held: without one the folder takes no file.
    EXPECT_EQ(system.files.count(folder + "\\display.state"),
              c.outcome == LockOutcome::held ? 1u : 0u)
        << static_cast<int>(c.outcome);
  }
}

TEST(RunDisplay, AMonitorThatCannotBeKeptOnIsAWarningAndTheDisplayRunsOn) {
  FakeDisplaySystem system;
  system.screen = Failure{"X-servern saknar MIT-SCREEN-SAVER 1.1"};
  FakeWindowSystem windows(system.steps);
  try {
    run_display({"pelto-display.exe"}, system, &windows);
  } catch (const ProcessEnded&) {
  }
  const auto at = std::find(system.steps.begin(), system.steps.end(), "keep screen on");
  ASSERT_NE(at, system.steps.end());
  EXPECT_EQ(*(at + 1),
            "err: pelto display: skärmen kan inte hållas tänd: X-servern saknar MIT-SCREEN-SAVER "
            "1.1\n");
  EXPECT_EQ(system.steps.back(), "loop");
}

TEST(RunDisplay, TheDisplayLogIsMovedAsideOncePastTheHostLogsThreshold) {
  for (const std::uint64_t size : {std::uint64_t{10485760}, std::uint64_t{10485761}}) {
    FakeDisplaySystem system;
    system.sizes[kLog] = size;
    run(system, {"--config"});
    const bool moved = std::count(system.steps.begin(), system.steps.end(),
                                  "rename: " + kLog + " -> " + kLog + ".old") == 1;
    EXPECT_EQ(moved, size > 10485760) << size;
    // Before the line is appended, so that the new log begins with it.
    EXPECT_EQ(system.steps[moved ? 2 : 1].substr(0, 6), moved ? "rename" : "mkdir:");
  }
}

TEST(RunDisplay, AnEngineFaultInTheLoopIsToldOnStandardErrorAndInTheLogWithItsTime) {
  FakeDisplaySystem system;
  system.files["D:\\kassor\\kassa2.json"] = R"({"retrySeconds": 5})";
  FakeWindowSystem windows(system.steps);
  windows.renderer_dies = true;
  try {
    run_display({"pelto-display.exe", "--config", "D:\\kassor\\kassa2.json"}, system, &windows);
  } catch (const ProcessEnded&) {
  }
  const std::string line =
      "pelto display: 2026-12-20 17:50:01 sidans renderingsprocess avslutades (killed) - sidan "
      "laddas om om 5 s\n";
  const std::vector<std::string> tail(system.steps.end() - 5, system.steps.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "loop", "err: " + line, "mkdir: C:\\Users\\k\\AppData\\Local\\PELTO",
                      "append: " + kLog + ": " + line, "reload after 5000 ms"}));
}

const std::string kState = "C:\\Users\\k\\AppData\\Local\\PELTO\\webview\\kassa2\\display.state";

TEST(RunDisplay, TheStateIsWrittenOnceTheLockIsHeldAndTheRecoveryTellsItThePageIsNotShown) {
  FakeDisplaySystem system;
  system.files["D:\\kassor\\kassa2.json"] = "{}";
  FakeWindowSystem windows(system.steps);
  windows.renderer_dies = true;
  try {
    run_display({"pelto-display.exe", "--config", "D:\\kassor\\kassa2.json"}, system, &windows);
  } catch (const ProcessEnded&) {
  }
  Result<DisplayState> state = parse_display_state(system.files[kState]);
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->pid, 4711);
  EXPECT_EQ(state->started, system.now);
  EXPECT_FALSE(state->page_shown);
  EXPECT_EQ(state->fault, "sidans renderingsprocess avslutades (killed)");
  // A display whose configuration another display shows writes none: the state is that one's.
  FakeDisplaySystem second;
  second.files["D:\\kassor\\kassa2.json"] = "{}";
  second.lock = {LockOutcome::held_elsewhere, ""};
  FakeWindowSystem second_windows(second.steps);
  try {
    run_display({"pelto-display.exe", "--config", "D:\\kassor\\kassa2.json"}, second,
                &second_windows);
  } catch (const ProcessEnded&) {
  }
  EXPECT_EQ(second.files.count(kState), 0u);
}

TEST(DisplayStateKeeper, WritesOnlyWhenThePageIsShownOrNotOrWhyNotChanges) {
  FakeDisplaySystem system;
  const auto written = [&] { return parse_display_state(system.files[kState]).value(); };
  const std::int64_t started = system.now;
  DisplayStateKeeper keeper(kState, system);
  DisplayState state = written();
  EXPECT_EQ(state.fault, kStartingFault);
  EXPECT_EQ(state.since, started);
  system.now += 7;
  keeper.page_status(true, "");
  state = written();
  EXPECT_TRUE(state.page_shown);
  EXPECT_EQ(state.fault, "");
  EXPECT_EQ(state.since, started + 7);
  system.now += 100;
  keeper.page_status(true, "");  // no change, no write
  system.now += 5;
  keeper.page_status(false, "a");
  keeper.page_status(false, "a");
  system.now += 5;
  keeper.page_status(false, "b");  // still not shown: since stays, the reason is the newest
  state = written();
  EXPECT_EQ(system.replaced, 4u);
  EXPECT_EQ(state.since, started + 112);
  EXPECT_EQ(state.fault, "b");
  EXPECT_EQ(state.started, started);
}

TEST(DisplayStateKeeper, AStateThatCannotBeWrittenIsWarnedOfOnceAndTheDisplayRunsOn) {
  FakeDisplaySystem system;
  system.state_folder_refuses = true;
  DisplayStateKeeper keeper(kState, system);
  keeper.page_status(true, "");
  keeper.page_status(false, "a");
  EXPECT_EQ(system.replaced, 3u);
  EXPECT_EQ(system.steps,
            (std::vector<std::string>{"err: pelto display: tillståndet kan inte "
                                      "skrivas: " +
                                      kState + ": Access is denied. (os error 5)\n"}));
}

}  // namespace
}  // namespace pelto
