#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelto {
namespace {

Result<int> number(bool works) {
  if (!works) return Failure{"kein Wert"};
  return 7;
}

Result<std::unique_ptr<int>> owned(bool works) {
  if (!works) return Failure{"nothing owned"};
  return std::make_unique<int>(3);
}

// Two steps, each of which may fail; `steps` shows how far the chain went.
Result<int> chain(bool first, bool second, std::vector<std::string>& steps) {
  PELTO_ASSIGN_OR_RETURN(const int value, number(first));
  steps.push_back("first");
  PELTO_ASSIGN_OR_RETURN(std::unique_ptr<int> pointer, owned(second));
  steps.push_back("second");
  PELTO_RETURN_IF_ERROR(number(value + *pointer == 10));
  steps.push_back("checked");
  return value * *pointer;
}

TEST(ResultPropagation, TheFirstFailureEndsTheChainWithItsOwnMessage) {
  struct Case {
    bool first;
    bool second;
    const char* message;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {false, true, "kein Wert", {}},
      {true, false, "nothing owned", {"first"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> steps;
    const Result<int> result = chain(c.first, c.second, steps);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), c.message);
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(ResultPropagation, ValuesAreTakenOverAndTheChainGoesOn) {
  std::vector<std::string> steps;
  const Result<int> result = chain(true, true, steps);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), 21);
  EXPECT_EQ(steps, (std::vector<std::string>{"first", "second", "checked"}));
}

}  // namespace
}  // namespace pelto
