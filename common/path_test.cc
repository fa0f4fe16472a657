#include "common/path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelto {
namespace {

constexpr PathStyle kWindows = PathStyle::windows;
constexpr PathStyle kPosix = PathStyle::posix;

TEST(JoinPath, OneSeparatorBetweenThePartsByEachSystemsRules) {
  struct Case {
    PathStyle style;
    std::string folder, name, joined;
  };
  const std::vector<Case> cases = {
      {kWindows, "C:\\ProgramData\\PELTO", "logs", "C:\\ProgramData\\PELTO\\logs"},
      {kWindows, "D:\\", "PELTO", "D:\\PELTO"},
      // Windows takes both separators, so a folder from the environment may end in either.
      {kWindows, "D:/PD/", "PELTO", "D:/PD/PELTO"},
      {kWindows, "", "services.json", "services.json"},
      {kPosix, "/var/lib/PELTO", "logs", "/var/lib/PELTO/logs"},
      {kPosix, "/srv/", "PELTO", "/srv/PELTO"},
      {kPosix, "/", "PELTO", "/PELTO"},
      // A backslash is an ordinary character in a Linux file name.
      {kPosix, "/srv\\", "PELTO", "/srv\\/PELTO"},
      {kPosix, "", "services.json", "services.json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_path(c.folder, c.name, c.style), c.joined) << c.folder << " + " << c.name;
  }
}

TEST(ParentFolder, EverythingBeforeTheLastSeparatorWithRootsKeptWhole) {
  struct Case {
    PathStyle style;
    std::string path;
    std::optional<std::string> parent;
  };
  const std::vector<Case> cases = {
      {kWindows, "C:\\Tools\\pelto-service.exe", "C:\\Tools"},
      {kWindows, "C:\\pelto-service.exe", "C:\\"},
      {kWindows, "C:/Tools/pelto-service.exe", "C:/Tools"},
      {kWindows, "\\\\server\\share\\pelto-service.exe", "\\\\server\\share"},
      {kWindows, "pelto-service.exe", std::nullopt},
      {kPosix, "/usr/lib/pelto/pelto-service", "/usr/lib/pelto"},
      {kPosix, "/pelto-service", "/"},
      {kPosix, "bin/pelto-service", "bin"},
      {kPosix, "a\\b", std::nullopt},
      {kPosix, "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parent_folder(c.path, c.style), c.parent) << c.path;
}

TEST(AbsolutePath, ARelativePathIsTakenAgainstTheWorkingFolder) {
  struct Case {
    PathStyle style;
    std::string path, working_folder, absolute;
  };
  const std::vector<Case> cases = {
      {kPosix, "/srv/pd", "/home/k", "/srv/pd"},
      {kPosix, "pd", "/home/k", "/home/k/pd"},
      {kPosix, "../pd", "/home/k/", "/home/k/../pd"},
      {kPosix, "C:\\pd", "/home/k", "/home/k/C:\\pd"},
      {kWindows, "D:\\PD", "C:\\Users\\k", "D:\\PD"},
      {kWindows, "D:/PD", "C:\\Users\\k", "D:/PD"},
      {kWindows, "\\\\server\\share\\PD", "C:\\Users\\k", "\\\\server\\share\\PD"},
      {kWindows, "PD", "C:\\Users\\k", "C:\\Users\\k\\PD"},
      {kWindows, ".\\PD", "C:\\", "C:\\.\\PD"},
      // Rooted on the working folder's drive or share.
      {kWindows, "\\PD", "C:\\Users\\k", "C:\\PD"},
      {kWindows, "\\PD", "\\\\server\\share\\k", "\\\\server\\share\\PD"},
      // Relative to a drive: the working folder on that drive, else the drive's root.
      {kWindows, "c:PD", "C:\\Users\\k", "C:\\Users\\k\\PD"},
      {kWindows, "D:PD", "C:\\Users\\k", "D:\\PD"},
      {kWindows, "D:", "C:\\Users\\k", "D:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(absolute_path(c.path, c.working_folder, c.style), c.absolute) << c.path;
    EXPECT_TRUE(is_absolute_path(c.absolute, c.style)) << c.absolute;
  }
}

}  // namespace
}  // namespace pelto
