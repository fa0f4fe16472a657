#include "common/restart_delay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace pelto {
namespace {

using namespace std::chrono_literals;

TEST(RestartDelay, DoublesFromOneUpToSixtyAndStartsOverOnlyAfterMoreThanAMinute) {
  using Ran = std::chrono::steady_clock::duration;
  const Ran quick = 0s;
  struct Case {
    const char* label;
    std::vector<Ran> runs;
    std::vector<int> delays;
  };
  const std::vector<Case> cases = {
      {"quick ends", std::vector<Ran>(9, quick), {1, 2, 4, 8, 16, 32, 60, 60, 60}},
      {"exactly a minute", {quick, quick, 60s, 60s, quick}, {1, 2, 4, 8, 16}},
      {"just over a minute", {quick, quick, 60s + 1ns, quick, quick}, {1, 2, 1, 2, 4}},
      {"long first run", {61s, quick}, {1, 2}},
      {"long run at the cap",
       {quick, quick, quick, quick, quick, quick, quick, 10min, quick},
       {1, 2, 4, 8, 16, 32, 60, 1, 2}},
  };
  for (const Case& c : cases) {
    RestartDelay delay;
    std::vector<int> delays;
    for (Ran ran : c.runs) delays.push_back(static_cast<int>(delay.use(ran).count()));
    EXPECT_EQ(delays, c.delays) << c.label;
  }
}

}  // namespace
}  // namespace pelto
