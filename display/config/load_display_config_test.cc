#include "display/config/load_display_config.h"

#include <gtest/gtest.h>

#include <map>

namespace pelto {
namespace {

// A file system of a few entries: files with content, folders, and entries that cannot be read.
struct FakeFiles {
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> unreadable;  // path -> system error text
  std::vector<std::string> reads;

  ConfigFiles config_files(std::optional<std::string> program_folder, PathStyle style) {
    ConfigFiles config;
    config.style = style;
    config.program_folder = std::move(program_folder);
    config.exists = [this](const std::string& path) {
      return files.count(path) > 0 || unreadable.count(path) > 0;
    };
    config.read = [this](const std::string& path) -> Result<std::optional<std::string>> {
      reads.push_back(path);
      if (auto it = unreadable.find(path); it != unreadable.end()) return Failure{it->second};
      if (auto it = files.find(path); it != files.end()) {
        return std::optional<std::string>(it->second);
      }
      return std::optional<std::string>();
    };
    return config;
  }
};

TEST(LoadDisplayConfig, LooksInTheProgramFolderBeforeTheWorkingFolder) {
  struct Case {
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> unreadable;
    std::optional<std::string> program_folder;
    std::string read;
  };
  const std::string in_program = "C:\\pelto\\display.json";
  const Case cases[] = {
      {{{in_program, R"({"port": 1})"}, {"display.json", R"({"port": 2})"}},
       {},
       "C:\\pelto",
       in_program},
      {{{"display.json", R"({"port": 2})"}}, {}, "C:\\pelto", "display.json"},
      {{{in_program, R"({"port": 1})"}}, {}, std::nullopt, "display.json"},
      {{{in_program, R"({"port": 1})"}}, {}, "C:\\pelto\\", in_program},
      // A folder of that name is chosen all the same, and fails to read.
      {{{"display.json", R"({"port": 2})"}},
       {{in_program, "Access is denied. (os error 5)"}},
       "C:\\pelto",
       in_program},
  };
  for (const Case& c : cases) {
    FakeFiles fake{c.files, c.unreadable};
    auto loaded =
        load_display_config(std::nullopt, fake.config_files(c.program_folder, PathStyle::windows));
    EXPECT_EQ(fake.reads, std::vector<std::string>{c.read});
    if (loaded.ok()) {
      EXPECT_EQ(loaded->name, "display");
    }
  }
}

TEST(LoadDisplayConfig, UsesTheConfigPathAsTyped) {
  FakeFiles fake{{{"../kund.display.json", R"({"port": 3})"}, {"/bin/display.json", "{}"}}};
  auto loaded = load_display_config(std::string("../kund.display.json"),
                                    fake.config_files("/bin", PathStyle::posix));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->config.port, 3);
  EXPECT_EQ(loaded->name, "kund.display");
  EXPECT_EQ(fake.reads, std::vector<std::string>{"../kund.display.json"});
}

TEST(LoadDisplayConfig, AMissingFileGivesTheDefaults) {
  FakeFiles fake;
  auto loaded = load_display_config(std::string("C:\\x\\kassa.json"),
                                    fake.config_files("C:\\pelto", PathStyle::windows));
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->name, "kassa");
  EXPECT_EQ(loaded->config.port, 8090);
  auto without = load_display_config(std::nullopt, fake.config_files("/bin", PathStyle::posix));
  ASSERT_TRUE(without.ok());
  EXPECT_EQ(without->name, "display");
}

TEST(LoadDisplayConfig, FailuresStartWithThePathAsUsed) {
  struct Case {
    std::optional<std::string> config_path;
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> unreadable;
    std::string failure;
  };
  const Case cases[] = {
      {"kassa.json",
       {},
       {{"kassa.json", "Permission denied (os error 13)"}},
       "kassa.json: Permission denied (os error 13)"},
      {"kassa.json",
       {{"kassa.json", "{\"host\": \"\xFF\"}"}},
       {},
       "kassa.json: stream did not contain valid UTF-8"},
      {std::nullopt,
       {{"/opt/pelto/display.json", "{\"port\": true}"}},
       {},
       "/opt/pelto/display.json: invalid type for `port`: boolean `true`, expected an integer "
       "from 0 to 65535 at line 1 column 13"},
      {"kassa.json",
       {{"kassa.json", std::string("{\0}\0", 4)}},
       {},
       "kassa.json: filen är sparad som UTF-16 - spara den som UTF-8 utan BOM"},
      {"kassa.json",
       {{"kassa.json", "\xEF\xBB\xBF{}"}},
       {},
       "kassa.json: unexpected byte-order mark at line 1 column 1"},
      {std::nullopt,
       {{"display.json", ""}},
       {},
       "display.json: syntax error while parsing value - unexpected end of input; expected '[', "
       "'{', or a literal at line 1 column 1"},
  };
  for (const Case& c : cases) {
    FakeFiles fake{c.files, c.unreadable};
    auto loaded =
        load_display_config(c.config_path, fake.config_files("/opt/pelto", PathStyle::posix));
    ASSERT_FALSE(loaded.ok()) << c.failure;
    EXPECT_EQ(loaded.error(), c.failure);
  }
}

}  // namespace
}  // namespace pelto
