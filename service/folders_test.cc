#include "folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelto {
namespace {

struct Case {
  std::optional<std::string> input;
  std::string folder;
};

std::string shown(const std::optional<std::string>& input) {
  return input ? "\"" + *input + "\"" : "(none)";
}

TEST(JoinPath, OneSeparatorBetweenTheParts) {
  struct JoinCase {
    std::string a, b, joined;
  };
  const std::vector<JoinCase> cases = {
#ifdef _WIN32
      {"C:\\ProgramData\\PELTO", "logs", "C:\\ProgramData\\PELTO\\logs"},
      {"D:\\", "PELTO", "D:\\PELTO"},
      {"D:/PD/", "PELTO", "D:/PD/PELTO"},
#else
      {"/var/lib/PELTO", "logs", "/var/lib/PELTO/logs"},
      {"/srv/", "PELTO", "/srv/PELTO"},
      {"/", "PELTO", "/PELTO"},
      // A backslash is an ordinary character in a Linux file name.
      {"/srv\\", "PELTO", "/srv\\/PELTO"},
#endif
      {"", "services.json", "services.json"},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(join_path(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(DataFolderFor, ProductFolderUnderProgramDataOrTheSystemDefault) {
  const std::vector<Case> cases = {
#ifdef _WIN32
      {std::nullopt, "C:\\ProgramData\\PELTO"},
      {"D:\\PD", "D:\\PD\\PELTO"},
      {"D:\\PD\\", "D:\\PD\\PELTO"},
      {"D:\\", "D:\\PELTO"},
#else
      {std::nullopt, "/var/lib/PELTO"},
      {"/srv/pd", "/srv/pd/PELTO"},
      {"/srv/pd/", "/srv/pd/PELTO"},
      {"/", "/PELTO"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(data_folder_for(c.input), c.folder) << shown(c.input);
}

TEST(ProgramFolderFor, FolderOfTheProgramFileElseDot) {
  const std::vector<Case> cases = {
      {std::nullopt, "."},
      {"pelto-service", "."},
      {"", "."},
#ifdef _WIN32
      {"C:\\Tools\\pelto-service.exe", "C:\\Tools"},
      {"C:\\Program Files\\PELTO\\pelto-service.exe", "C:\\Program Files\\PELTO"},
      {"C:\\pelto-service.exe", "C:\\"},
      {"C:/Tools/pelto-service.exe", "C:/Tools"},
      {"\\\\server\\share\\pelto-service.exe", "\\\\server\\share"},
#else
      {"/usr/lib/pelto/pelto-service", "/usr/lib/pelto"},
      {"/opt/PELTO bin/pelto-service", "/opt/PELTO bin"},
      {"/pelto-service", "/"},
      {"bin/pelto-service", "bin"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(program_folder_for(c.input), c.folder) << shown(c.input);
}

}  // namespace
}  // namespace pelto
