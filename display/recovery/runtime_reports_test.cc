#include "display/recovery/runtime_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

using namespace std::chrono_literals;

TEST(UnresponsiveReports, CountOnlyWhenTheyRepeatOrTheProbeAgrees) {
  struct Report {
    int second;
    int unanswered_for;
  };
  struct Case {
    const char* label;
    std::vector<Report> reports;
    std::vector<bool> counted;
  };
  const Case cases[] = {
      {"one report of a busy till", {{0, 0}}, {false}},
      {"repeated every 3 s while it hangs", {{0, 0}, {3, 0}, {6, 0}}, {false, false, true}},
      {"repeated every 15 s, the longest gap", {{0, 0}, {15, 0}, {30, 0}}, {false, false, true}},
      {"a gap longer than that starts afresh",
       {{0, 0}, {3, 0}, {19, 0}, {22, 0}},
       {false, false, false, false}},
      {"the probe has waited 5 s for its answer", {{0, 5}}, {true}},
      {"the probe has waited 4 s", {{0, 4}}, {false}},
      {"after a hang the next report starts afresh",
       {{0, 0}, {3, 0}, {6, 0}, {9, 0}},
       {false, false, true, false}},
  };
  for (const Case& c : cases) {
    UnresponsiveReports reports;
    std::vector<bool> counted;
    for (const Report& r : c.reports) {
      counted.push_back(
          reports.report(std::chrono::steady_clock::time_point{} + std::chrono::seconds(r.second),
                         std::chrono::seconds(r.unanswered_for)));
    }
    EXPECT_EQ(counted, c.counted) << c.label;
  }
}

TEST(UnresponsiveReports, AnAnswerBetweenReportsStartsThemAfresh) {
  UnresponsiveReports reports;
  const std::chrono::steady_clock::time_point start{};
  EXPECT_FALSE(reports.report(start, 0s));
  EXPECT_FALSE(reports.report(start + 3s, 0s));
  reports.reset();  // the page answered the probe
  EXPECT_FALSE(reports.report(start + 6s, 0s));
  EXPECT_FALSE(reports.report(start + 9s, 0s));
  EXPECT_TRUE(reports.report(start + 12s, 0s));
}

}  // namespace
}  // namespace pelto
