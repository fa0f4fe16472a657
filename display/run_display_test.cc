#include "display/run_display.h"

#include <gtest/gtest.h>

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
  void show_error_box(const std::string& text) override { steps.push_back("box: " + text); }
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
std::vector<std::string> fatal_steps(const std::string& message) {
  return {"err: pelto display: " + message + "\n", "mkdir: C:\\Users\\k\\AppData\\Local\\PELTO",
          "append: " + kLog + ": pelto display: " + message + "\n",
          "box: " + message + "\n\nLogg: " + kLog, "exit: 1"};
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

}  // namespace
}  // namespace pelto
