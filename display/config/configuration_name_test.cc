#include "display/config/configuration_name.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

struct Case {
  const char* path;
  const char* windows;
  const char* posix;
};

TEST(ConfigurationName, IsTheStemOfTheLastComponent) {
  const Case cases[] = {
      {"kund.json", "kund", "kund"},
      {"C:\\kassa\\kund.json", "kund", "C:\\kassa\\kund"},
      {"/etc/pelto/kund.json", "kund", "kund"},
      {"kund.display.json", "kund.display", "kund.display"},
      {".json", ".json", ".json"},
      {"kund", "kund", "kund"},
      {"kund.", "kund", "kund"},
      {"a/kund.json/", "kund", "kund"},
      {"a/kund.json/.", "kund", "kund"},
      {"C:kund.json", "kund", "C:kund"},
      {"\\\\server\\share\\kund.json", "kund", "\\\\server\\share\\kund"},
      {"\\\\?\\C:\\kassa\\kund.json", "kund", "\\\\?\\C:\\kassa\\kund"},
      // The root as absolute paths read it: only a letter makes a drive, and a network path's
      // share is what follows its server's one separator.
      {"1:kund.json", "1:kund", "1:kund"},
      {"\\\\server\\\\share", "share", "\\\\server\\\\share"},
      // A stem that would be the web view folder itself or the product folder above it; Windows
      // drops trailing dots and spaces, so there dots and spaces alone come to the same.
      {"..json", "display", "display"},
      {"...json", "display", "display"},
      {"C:\\d\\cfg\\..json", "display", "C:\\d\\cfg\\."},
      {"/d/cfg/...json", "display", "display"},
      {"....json", "display", "..."},
      {". .json", "display", ". "},
      {" .json", "display", " "},
      {"..kund.json", "..kund", "..kund"},
      {".. .kund.json", ".. .kund", ".. .kund"},
      // No file name at the end.
      {"", "display", "display"},
      {"/", "display", "display"},
      {".", "display", "display"},
      {"a/..", "display", "display"},
      {"..", "display", "display"},
      {"C:", "display", "C:"},
      {"C:\\", "display", "C:\\"},
      {"\\\\server\\share", "display", "\\\\server\\share"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(configuration_name(std::string(c.path), PathStyle::windows), c.windows) << c.path;
    EXPECT_EQ(configuration_name(std::string(c.path), PathStyle::posix), c.posix) << c.path;
  }
}

TEST(ConfigurationName, IsDisplayWithoutAConfigPath) {
  EXPECT_EQ(configuration_name(std::nullopt, PathStyle::windows), "display");
  EXPECT_EQ(configuration_name(std::nullopt, PathStyle::posix), "display");
}

TEST(ConfigurationName, ReplacesBrokenUtf8) {
  EXPECT_EQ(configuration_name(std::string("/k\xFFnd.json"), PathStyle::posix), "k\xEF\xBF\xBDnd");
}

}  // namespace
}  // namespace pelto
