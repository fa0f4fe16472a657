#include "display/recovery/page_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

using namespace std::chrono_literals;

// Ticks once a second for `seconds`, answering each question after `answer_after` seconds
// (never when negative); the steps that were not `none`, with their second.
std::vector<std::string> run(int seconds, int answer_after) {
  PageProbe probe;
  const std::chrono::steady_clock::time_point start{};
  probe.restart(start);
  std::vector<std::string> steps;
  int asked_at = -1;
  for (int second = 1; second <= seconds; ++second) {
    if (asked_at >= 0 && answer_after >= 0 && second - asked_at == answer_after) {
      probe.answered();
      asked_at = -1;
    }
    const ProbeStep step = probe.tick(start + std::chrono::seconds(second));
    if (step == ProbeStep::ask) {
      steps.push_back("ask " + std::to_string(second));
      asked_at = second;
    } else if (step == ProbeStep::hung) {
      steps.push_back("hung " + std::to_string(second));
      asked_at = -1;
    }
  }
  return steps;
}

TEST(PageProbe, AsksEveryIntervalAndCallsAHangOnlyAfterTheWholeDeadline) {
  struct Case {
    const char* label;
    int answer_after;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"answers at once", 1, {"ask 5", "ask 10", "ask 15", "ask 20", "ask 25", "ask 30"}},
      {"slow but in time", 9, {"ask 5", "ask 14", "ask 23"}},
      {"never answers", -1, {"ask 5", "hung 15", "ask 20", "hung 30"}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(30, c.answer_after), c.steps) << c.label;
}

TEST(PageProbe, ANewDocumentForgetsTheOpenQuestion) {
  PageProbe probe;
  const std::chrono::steady_clock::time_point start{};
  probe.restart(start);
  EXPECT_EQ(probe.tick(start + 5s), ProbeStep::ask);
  probe.restart(start + 9s);
  EXPECT_EQ(probe.tick(start + 13s), ProbeStep::none);
  EXPECT_EQ(probe.tick(start + 14s), ProbeStep::ask);
  EXPECT_EQ(probe.tick(start + 23s), ProbeStep::none);
  EXPECT_EQ(probe.tick(start + 24s), ProbeStep::hung);
}

}  // namespace
}  // namespace pelto
