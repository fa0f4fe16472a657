#include "display/config/user_data_folder.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

std::string folder(std::optional<std::string> local_app_data, std::optional<std::string> home,
                   char separator, const std::string& temporary = "C:\\Temp\\") {
  const PathStyle style = separator == '\\' ? PathStyle::windows : PathStyle::posix;
  UserFolderFacts facts;
  facts.local_app_data = std::move(local_app_data);
  facts.home = std::move(home);
  facts.temporary_folder = [temporary] { return temporary; };
  facts.style = style;
  return user_data_folder(facts);
}

TEST(UserDataFolder, TakesTheFirstOfLocalAppDataHomeAndTheTemporaryFolder) {
  EXPECT_EQ(folder("C:\\Users\\k\\AppData\\Local", "C:\\Users\\k", '\\'),
            "C:\\Users\\k\\AppData\\Local\\PELTO");
  EXPECT_EQ(folder(std::nullopt, "C:\\Users\\k", '\\'), "C:\\Users\\k\\.local\\share\\PELTO");
  EXPECT_EQ(folder(std::nullopt, std::nullopt, '\\'), "C:\\Temp\\PELTO");
  EXPECT_EQ(folder(std::nullopt, "/home/k", '/'), "/home/k/.local/share/PELTO");
  EXPECT_EQ(folder(std::nullopt, std::nullopt, '/', "/tmp"), "/tmp/PELTO");
  // A value that ends in a separator gets no second one.
  EXPECT_EQ(folder("D:\\Data\\", std::nullopt, '\\'), "D:\\Data\\PELTO");
  EXPECT_EQ(folder("D:/Data/", std::nullopt, '\\'), "D:/Data/PELTO");
  EXPECT_EQ(folder(std::nullopt, "/", '/'), "/.local/share/PELTO");
}

}  // namespace
}  // namespace pelto
