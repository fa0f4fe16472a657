#include "display/page/web_view_setup.h"

#include <gtest/gtest.h>

#include "display/config/configuration_name.h"

namespace pelto {
namespace {

TEST(WebViewDataFolder, LiesBelowTheUserDataFolderUnderTheConfigurationName) {
  struct Case {
    std::optional<std::string> config_path;
    PathStyle style;
    const char* user_folder;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, PathStyle::windows, "C:\\Users\\kassa\\AppData\\Local\\PELTO",
       "C:\\Users\\kassa\\AppData\\Local\\PELTO\\webview\\display"},
      {"D:\\kassor\\kassa2.json", PathStyle::windows, "C:\\Users\\kassa\\AppData\\Local\\PELTO",
       "C:\\Users\\kassa\\AppData\\Local\\PELTO\\webview\\kassa2"},
      {"D:\\", PathStyle::windows, "C:\\Users\\kassa\\AppData\\Local\\PELTO",
       "C:\\Users\\kassa\\AppData\\Local\\PELTO\\webview\\display"},
      {"/etc/pelto/kassa1.json", PathStyle::posix, "/home/kassa/.local/share/PELTO",
       "/home/kassa/.local/share/PELTO/webview/kassa1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        web_view_data_folder(c.user_folder, configuration_name(c.config_path, c.style), c.style),
        c.expected)
        << c.config_path.value_or("(no --config)");
  }
}

TEST(WebViewDataFolderFault, NamesWhyTheSystemCouldNotKeepTheFolder) {
  const std::string user = "C:\\Users\\kassa\\AppData\\Local\\PELTO";
  auto fault = [](const std::string& user_folder, const std::string& name, PathStyle style) {
    return web_view_data_folder_fault(web_view_data_folder(user_folder, name, style), name, style)
        .value_or("(none)");
  };
  // 259 UTF-16 units for the lock file: the folder may have 246 of them.
  const std::string longest_name(246 - (user.size() + 9), 'k');
  EXPECT_EQ(fault(user, longest_name, PathStyle::windows), "(none)");
  const std::string too_long = fault(user, longest_name + "k", PathStyle::windows);
  EXPECT_TRUE(
      too_long.starts_with("webbvyns datamapp är för lång för Windows (247 tecken, högst "
                           "246): C:\\Users\\kassa\\AppData\\Local\\PELTO\\webview\\kkk"))
      << too_long;
  EXPECT_TRUE(too_long.ends_with("k - ge konfigurationsfilen ett kortare namn")) << too_long;
  // Counted as Windows counts: ä is one unit, an emoji two.
  std::string letters;
  for (size_t i = 0; i < longest_name.size(); ++i) letters += "\xC3\xA4";
  EXPECT_EQ(fault(user, letters, PathStyle::windows), "(none)");
  std::string emoji;
  for (size_t i = 0; i < longest_name.size() / 2 + 1; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_NE(fault(user, emoji, PathStyle::windows), "(none)");

  for (const char* name : {"kassa ", "kassa.", "kassa. ", "kassa .."}) {
    EXPECT_EQ(fault(user, name, PathStyle::windows),
              std::string("konfigurationsnamnet \"") + name +
                  "\" slutar med mellanslag eller punkt, som Windows tar bort ur ett mappnamn, så "
                  "att webbvyns data skulle delas med konfigurationen \"kassa\" - byt namn på "
                  "konfigurationsfilen");
  }
  EXPECT_EQ(fault(user, " kassa", PathStyle::windows), "(none)");
  EXPECT_EQ(fault(user, "kas.sa", PathStyle::windows), "(none)");

  // Linux keeps such names apart; only a name longer than a file name may be is refused.
  const std::string home = "/home/kassa/.local/share/PELTO";
  EXPECT_EQ(fault(home, "kassa ", PathStyle::posix), "(none)");
  EXPECT_EQ(fault(home, std::string(255, 'k'), PathStyle::posix), "(none)");
  EXPECT_EQ(fault(home, std::string(256, 'k'), PathStyle::posix),
            "konfigurationsnamnet är för långt för ett mappnamn (256 byte, högst 255) - ge "
            "konfigurationsfilen ett kortare namn");
}

}  // namespace
}  // namespace pelto
