/*
 * Pins down how a list of arguments becomes a mode and an entry name, and the exact wording of the
 * usage text and of the failed service start. The parsing test runs one table through
 * parse_command_line and compares modes by their words. The two text tests compare whole strings,
 * final line feed included, so a change of wording has to be made here as well.
 */
#include "service/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

using Mode = CommandLine::Mode;

// Turns a mode into a word, so that a failed comparison prints "console" and not a number. The "?"
// is reached only by a value outside the three enumerators.
const char* mode_name(Mode mode) {
  switch (mode) {
    case Mode::usage:
      return "usage";
    case Mode::console:
      return "console";
    case Mode::service:
      return "service";
  }
  return "?";
}

TEST(ParseCommandLine, EntryNameFromThePositionAndConsoleAnywhereExactly) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string entry_name;
  };
  // The rows with fewer than two arguments give usage: the first argument stands for the program,
  // so an entry name needs a second one.
  const std::vector<Case> cases = {
      {{}, Mode::usage, ""},
      {{"pelto-service"}, Mode::usage, ""},
      {{"pelto-service", "kassa"}, Mode::service, "kassa"},
      {{"pelto-service", "kassa", "--console"}, Mode::console, "kassa"},
      {{"pelto-service", "kassa", "extra", "--console"}, Mode::console, "kassa"},
      {{"pelto-service", "kassa", "--console", "extra"}, Mode::console, "kassa"},
      // In the entry-name position it is both the name and the switch.
      {{"pelto-service", "--console", "kassa"}, Mode::console, "--console"},
      {{"pelto-service", "--console"}, Mode::console, "--console"},
      // Even the program-name position counts.
      {{"--console", "kassa"}, Mode::console, "kassa"},
      {{"pelto-service", "kassa", "--CONSOLE"}, Mode::service, "kassa"},
      {{"pelto-service", "kassa", "--console "}, Mode::service, "kassa"},
      {{"pelto-service", "kassa", "-console"}, Mode::service, "kassa"},
      {{"pelto-service", "--help"}, Mode::service, "--help"},
      {{"pelto-service", ""}, Mode::service, ""},
  };
  for (const Case& c : cases) {
    // The brackets make empty arguments and trailing blanks visible in a failure: the row with
    // "--console " ends in [--console ].
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    const CommandLine parsed = parse_command_line(c.args);
    EXPECT_STREQ(mode_name(parsed.mode), mode_name(c.mode)) << shown;
    // The entry name is left unchecked for usage, so the "" in those rows is only a filler.
    if (c.mode != Mode::usage) {
      EXPECT_EQ(parsed.entry_name, c.entry_name) << shown;
    }
  }
}

TEST(UsageText, NamesTheTableInTheDataFolderAfterThreeBlanks) {
#ifdef _WIN32
  EXPECT_EQ(usage_text("C:\\ProgramData\\PELTO"),
            "användning: pelto-service <namn> [--console]   (namnet är en post i "
            "C:\\ProgramData\\PELTO\\services.json)\n");
#else
  EXPECT_EQ(usage_text("/var/lib/PELTO"),
            "användning: pelto-service <namn> [--console]   (namnet är en post i "
            "/var/lib/PELTO/services.json)\n");
#endif
}

TEST(ServiceFailureText, EntryNameAndReasonInTheOneLine) {
  EXPECT_EQ(service_failure_text("kassa", "IO error in winapi call"),
            "kassa: kan inte starta som tjänst (IO error in winapi call) - registrera med sc.exe, "
            "eller prova med --console\n");
}

}  // namespace
}  // namespace pelto
