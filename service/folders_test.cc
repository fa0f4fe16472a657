/*
 * Checks the two folder functions with given inputs and an explicit path style, so Windows and
 * POSIX rows both run on either system and no environment variable is read. Both tests share the
 * Case layout and name the input when a row fails.
 */
#include "service/folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelto {
namespace {

struct Case {
  PathStyle style;
  // std::nullopt stands for an unset variable or an unknown program path, which is not the same as
  // an empty text.
  std::optional<std::string> input;
  std::string folder;
};

constexpr PathStyle kWindows = PathStyle::windows;
constexpr PathStyle kPosix = PathStyle::posix;

// Quotes a present value, so that an empty input shows as "" and an absent one as (none).
std::string shown(const std::optional<std::string>& input) {
  return input ? "\"" + *input + "\"" : "(none)";
}

TEST(DataFolderFor, ProductFolderUnderProgramDataOrTheSystemDefault) {
  // A trailing separator is not doubled, and a root stays a root: "D:\" gives "D:\PELTO" and "/"
  // gives "/PELTO".
  const std::vector<Case> cases = {
      {kWindows, std::nullopt, "C:\\ProgramData\\PELTO"},
      {kWindows, "D:\\PD", "D:\\PD\\PELTO"},
      {kWindows, "D:\\PD\\", "D:\\PD\\PELTO"},
      {kWindows, "D:\\", "D:\\PELTO"},
      {kPosix, std::nullopt, "/var/lib/PELTO"},
      {kPosix, "/srv/pd", "/srv/pd/PELTO"},
      {kPosix, "/srv/pd/", "/srv/pd/PELTO"},
      {kPosix, "/", "/PELTO"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(data_folder_for(c.input, c.style), c.folder) << shown(c.input);
}

TEST(ProgramFolderFor, FolderOfTheProgramFileElseDot) {
  // A file directly under a root keeps the root's separator, because "C:" alone would mean the
  // current folder of that drive. Forward slashes in a Windows path count as separators and are
  // kept as written.
  const std::vector<Case> cases = {
      {kWindows, std::nullopt, "."},
      {kWindows, "pelto-service.exe", "."},
      {kWindows, "", "."},
      {kWindows, "C:\\Tools\\pelto-service.exe", "C:\\Tools"},
      {kWindows, "C:\\Program Files\\PELTO\\pelto-service.exe", "C:\\Program Files\\PELTO"},
      {kWindows, "C:\\pelto-service.exe", "C:\\"},
      {kWindows, "C:/Tools/pelto-service.exe", "C:/Tools"},
      {kWindows, "\\\\server\\share\\pelto-service.exe", "\\\\server\\share"},
      {kPosix, std::nullopt, "."},
      {kPosix, "pelto-service", "."},
      {kPosix, "", "."},
      {kPosix, "/usr/lib/pelto/pelto-service", "/usr/lib/pelto"},
      {kPosix, "/opt/PELTO bin/pelto-service", "/opt/PELTO bin"},
      {kPosix, "/pelto-service", "/"},
      {kPosix, "bin/pelto-service", "bin"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(program_folder_for(c.input, c.style), c.folder) << shown(c.input);
}

}  // namespace
}  // namespace pelto
