// The command interpreter's line for batch files. What a real batch file receives through it is
// checked under Wine by the black-box tests; these pin the text for the cases Wine's interpreter
// reads differently from Windows' (the percent sign) and the refusals.
#include "service/batch_command_line.h"

#include <gtest/gtest.h>

#include "service/windows_command_line.h"

namespace pelto {
namespace {

constexpr const char* kPrefix = "cmd.exe /e:ON /v:OFF /d /c ";

TEST(IsBatchFile, BatAndCmdInAnyCaseAsTheFileSystemReadsTheName) {
  for (const char* name :
       {"C:\\x\\run.bat", "run.CMD", "R.Bat", "run.bat.", "run.cmd . ", "C:\\100%\\a&b.bat"})
    EXPECT_TRUE(is_batch_file(name)) << name;
  for (const char* name :
       {"run.exe", "run.bat.exe", "C:\\x.bat\\run", "runbat", "run.bax", ".ba", "", "bat"})
    EXPECT_FALSE(is_batch_file(name)) << name;
}

TEST(BatchCommandLine, EachArgumentStaysOneLiteralArgument) {
  struct Case {
    std::string argument;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"C:\\data\\in.txt", "C:\\data\\in.txt"},
      {"x+y-z.#$*?@:_", "x+y-z.#$*?@:_"},
      {"åäö€", "åäö€"},
      // Everything the interpreter would read as its own syntax goes inside quotes.
      {"http://127.0.0.1:8090/?a=1&b=2", "\"http://127.0.0.1:8090/?a=1&b=2\""},
      {"a&evil.cmd", "\"a&evil.cmd\""},
      {"a|b", "\"a|b\""},
      {"<in >out", "\"<in >out\""},
      {"(x)", "\"(x)\""},
      {"^x", "\"^x\""},
      {"!x!", "\"!x!\""},
      {"a;b,c=d", "\"a;b,c=d\""},
      {"with blank", "\"with blank\""},
      {"tab\there", "\"tab\there\""},
      {"", "\"\""},
      {"\x1a", "\"\x1a\""},
      {"c1\xC2\x85", "\"c1\xC2\x85\""},
      // A quote is doubled, so the quoting never ends inside an argument.
      {"q\"uote", "\"q\"\"uote\""},
      {"\" & calc & \"", "\"\"\" & calc & \"\"\""},
      {"\"", "\"\"\"\""},
      // Backslashes before a quote and at the end are doubled for the programs that get %*.
      {"x\\\"y", "\"x\\\\\"\"y\""},
      {"trail\\", "\"trail\\\\\""},
      {"\\\\server\\share\\", "\"\\\\server\\share\\\\\""},
      // A percent sign never starts a variable.
      {"100%", "\"100%%cd:~,%\""},
      {"%PATH%", "\"%%cd:~,%PATH%%cd:~,%\""},
      {"a%20b", "\"a%%cd:~,%20b\""},
  };
  for (const Case& c : cases) {
    Result<std::string> line = batch_command_line("C:\\k\\run.bat", {"first", c.argument});
    ASSERT_TRUE(line) << c.argument << ": " << line.error();
    EXPECT_EQ(line.value(), std::string(kPrefix) + "\"\"C:\\k\\run.bat\" first " + c.written + "\"")
        << c.argument;
  }
}

TEST(BatchCommandLine, TheScriptPathIsQuotedAndItsPercentSignsKept) {
  EXPECT_EQ(batch_command_line("C:\\a&b 100%\\run.cmd", {}).value(),
            std::string(kPrefix) + "\"\"C:\\a&b 100%%cd:~,%\\run.cmd\"\"");
  EXPECT_FALSE(batch_command_line("C:\\a\"b.bat", {}));
}

TEST(BatchCommandLine, RefusesWhatNoQuotingCarriesNamingTheArgument) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"ok", "a\nb"},
       "argument 2 \"a\\nb\" holds a line break, which cannot be passed to a batch file"},
      {{"x\r"}, "argument 1 \"x\\r\" holds a line break, which cannot be passed to a batch file"},
      {{"ok", "ok", std::string("n\0l", 3)},
       "argument 3 \"n\\0l\" holds a nul character, which cannot be passed to a batch file"},
      {{std::string(100, 'a') + "\n"},
       "argument 1 \"" + std::string(60, 'a') +
           "...\" holds a line break, which cannot be passed to a batch file"},
      // The cut at 60 bytes splits no character: one it would split goes, one it ends after stays.
      {{std::string(59, 'a') + "\xC3\xA4x\n"},
       "argument 1 \"" + std::string(59, 'a') +
           "...\" holds a line break, which cannot be passed to a batch file"},
      {{std::string(58, 'a') + "\xC3\xA4xx\n"},
       "argument 1 \"" + std::string(58, 'a') +
           "\xC3\xA4...\" holds a line break, which cannot be passed to a batch file"},
      // nor the two characters that show a line break.
      {{std::string(59, 'a') + "\n\xE2\x82\xAC\n"},
       "argument 1 \"" + std::string(59, 'a') +
           "\\n...\" holds a line break, which cannot be passed to a batch file"},
  };
  for (const Case& c : cases) {
    Result<std::string> line = batch_command_line("C:\\k\\run.bat", c.arguments);
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error(), c.message);
  }
}

TEST(BatchCommandLine, RefusesACommandLongerThanTheInterpreterReads) {
  // ""C:\x.bat" ARG" is 13 characters besides ARG; the interpreter counts UTF-16 units.
  EXPECT_TRUE(batch_command_line("C:\\x.bat", {std::string(8178, 'a')}));
  EXPECT_FALSE(batch_command_line("C:\\x.bat", {std::string(8179, 'a')}));
  std::string umlauts;
  for (int i = 0; i < 8178; ++i) umlauts += "ä";
  EXPECT_TRUE(batch_command_line("C:\\x.bat", {umlauts}));
  // Each percent sign costs eight characters.
  EXPECT_FALSE(batch_command_line("C:\\x.bat", {std::string(1100, '%')}));
}

TEST(WindowsStart, BatchFilesRunThroughTheSystemInterpreterOthersThemselves) {
  Result<WindowsStart> exe =
      windows_start("kassa", "C:\\P\\kassa.exe", {"a&b"}, "C:\\Windows\\system32");
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->application, "C:\\P\\kassa.exe");
  EXPECT_EQ(exe->command_line, "kassa a&b");

  Result<WindowsStart> batch =
      windows_start("run.bat", "C:\\P\\run.bat", {"a&b"}, "C:\\Windows\\system32");
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->application, "C:\\Windows\\system32\\cmd.exe");
  EXPECT_EQ(batch->command_line, std::string(kPrefix) + "\"\"C:\\P\\run.bat\" \"a&b\"\"");

  EXPECT_FALSE(windows_start("run.bat", "C:\\P\\run.bat", {}, ""));
  Result<WindowsStart> refused =
      windows_start("run.cmd", "C:\\P\\run.cmd", {"a\nb"}, "C:\\Windows\\system32");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("argument 1"), std::string::npos);
}

}  // namespace
}  // namespace pelto
