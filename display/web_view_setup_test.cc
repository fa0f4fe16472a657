#include "display/web_view_setup.h"

#include <gtest/gtest.h>

#include "display/configuration_name.h"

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

}  // namespace
}  // namespace pelto
