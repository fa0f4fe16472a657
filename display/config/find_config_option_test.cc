#include "display/config/find_config_option.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

struct Case {
  std::vector<std::string> arguments;  // after the program
  std::optional<std::string> path;
};

TEST(FindConfigOption, TakesTheArgumentAfterTheFirstConfig) {
  const std::vector<Case> cases = {
      {{}, std::nullopt},
      {{"a", "--config", "a.json", "b"}, "a.json"},
      {{"--config", "first.json", "--config", "second.json"}, "first.json"},
      {{"--config", "--config"}, "--config"},
      {{"--config", "--fullscreen"}, "--fullscreen"},
      {{"--config", ""}, ""},
      {{"--config=a.json"}, std::nullopt},
      {{"--CONFIG", "a.json"}, std::nullopt},
      {{"-config", "a.json"}, std::nullopt},
      // The scan stops at the first "--config": a dangling one later is never seen.
      {{"--config", "a.json", "--config"}, "a.json"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"pelto-display"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    auto result = find_config_option(arguments);
    ASSERT_TRUE(result.ok()) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.value(), c.path) << testing::PrintToString(c.arguments);
  }
}

TEST(FindConfigOption, ConfigAsTheLastArgumentIsAFailure) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"pelto-display", "--config"},
        std::vector<std::string>{"pelto-display", "x", "--config"}}) {
    auto result = find_config_option(arguments);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "--config kräver en sökväg");
  }
}

TEST(FindConfigOption, TheProgramItselfIsNotAnOption) {
  EXPECT_EQ(find_config_option({"--config", "a.json"}).value(), std::nullopt);
  EXPECT_EQ(find_config_option({}).value(), std::nullopt);
}

}  // namespace
}  // namespace pelto
