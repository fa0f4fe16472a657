// The command line and program lookup a Windows child is started with. The quoting is checked
// against the standard splitting for real in the black-box tests; these cover the lookup order
// and the cases a test child cannot show (the program name's own quoting).
#include "service/windows_command_line.h"

#include <gtest/gtest.h>

#include <set>

namespace pelto {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatTheSplittingWouldChange) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"prog"}, "prog"},
      {{"C:\\Program Files\\x.exe", "a"}, "\"C:\\Program Files\\x.exe\" a"},
      {{"prog", ""}, "prog \"\""},
      {{"prog", "a b", "c\td"}, "prog \"a b\" \"c\td\""},
      {{"prog", "a\"b"}, "prog \"a\\\"b\""},
      {{"prog", "back\\slash"}, "prog back\\slash"},
      {{"prog", "ends\\", "x y\\"}, "prog ends\\ \"x y\\\\\""},
      {{"prog", "\\\"q"}, "prog \"\\\\\\\"q\""},
  };
  for (const Case& c : cases) EXPECT_EQ(windows_command_line(c.arguments), c.line);
}

ProgramLookup lookup_with(const std::set<std::string>& files) {
  ProgramLookup lookup;
  lookup.search_folders = {"C:\\PELTO", "C:\\Windows\\system32", "C:\\Windows", "D:\\tools\\"};
  lookup.is_file = [files](const std::string& path) { return files.count(path) > 0; };
  return lookup;
}

TEST(FindProgram, FollowsTheLookupRules) {
  struct Case {
    std::string program;
    std::set<std::string> files;
    std::string found;  // or the failure text
  };
  const std::vector<Case> cases = {
      // A folder part names that file, with .exe added only when such a file exists.
      {"C:\\x\\kassa", {"C:\\x\\kassa.exe"}, "C:\\x\\kassa.exe"},
      {"C:\\x\\kassa", {}, "C:\\x\\kassa"},
      {"C:\\x\\kassa.EXE", {"C:\\x\\kassa.EXE.exe"}, "C:\\x\\kassa.EXE"},
      {"bin/kassa", {"bin/kassa.exe"}, "bin/kassa.exe"},
      // A bare name: the program folder first, then the system folders, then PATH.
      {"kassa", {"C:\\PELTO\\kassa.exe", "D:\\tools\\kassa.exe"}, "C:\\PELTO\\kassa.exe"},
      {"cmd",
       {"C:\\Windows\\system32\\cmd.exe", "C:\\Windows\\cmd.exe"},
       "C:\\Windows\\system32\\cmd.exe"},
      {"tool", {"D:\\tools\\tool.exe"}, "D:\\tools\\tool.exe"},
      {"script.bat", {"D:\\tools\\script.bat"}, "D:\\tools\\script.bat"},
      {"kassa", {"C:\\PELTO\\kassa"}, "program not found"},
      {"", {}, "program path has no file name"},
      {"C:\\x\\", {}, "program path has no file name"},
      {"C:/x/", {}, "program path has no file name"},
  };
  for (const Case& c : cases) {
    Result<std::string> found = find_program(c.program, lookup_with(c.files));
    EXPECT_EQ(found ? found.value() : found.error(), c.found) << c.program;
  }
}

TEST(SplitSearchPath, DropsEmptyFoldersAndQuotes) {
  EXPECT_EQ(split_search_path("C:\\a;;\"C:\\b c\";C:\\d;"),
            (std::vector<std::string>{"C:\\a", "C:\\b c", "C:\\d"}));
  EXPECT_TRUE(split_search_path("").empty());
}

}  // namespace
}  // namespace pelto
