/*
 * Runs the shared table of controls against the portable answer_control, and compares the three
 * status reports with literal numbers. It needs no service manager, since both sides are plain
 * values.
 */
#include "service/service_status_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "service/service_status.h"
#include "service/supervision_loop.h"

namespace pelto {
namespace {

TEST(ControlHandler, AnswersEveryControlAndSetsTheFlagOnlyForStopAndShutdown) {
  // The flag is passed by reference, so answer_control changes the same atomic that the helper
  // loads afterwards.
  expect_control_answers("answer_control", [](std::uint32_t control, StopFlag& stop) {
    return answer_control(control, stop);
  });
}

TEST(ServiceStatusReports, CarryTheFieldsTheManagerExpects) {
  struct Case {
    std::string name;
    ServiceStatusReport report;
    ServiceStatusReport expected;
  };
  // Literals stand here instead of the service_api names, so a changed constant fails the test.
  // Running accepts 5, which is stop (1) plus shutdown (4); log unavailable differs from stopped
  // only in its two exit codes.
  const std::vector<Case> cases = {
      {"running", running_report(), {0x10, 4, 5, 0, 0, 0, 5000}},
      {"stopped", stopped_report(), {0x10, 1, 0, 0, 0, 0, 5000}},
      {"log unavailable", log_unavailable_report(), {0x10, 1, 0, 1066, 101, 0, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.report.service_type, c.expected.service_type);
    EXPECT_EQ(c.report.current_state, c.expected.current_state);
    EXPECT_EQ(c.report.controls_accepted, c.expected.controls_accepted);
    EXPECT_EQ(c.report.win32_exit_code, c.expected.win32_exit_code);
    EXPECT_EQ(c.report.service_specific_exit_code, c.expected.service_specific_exit_code);
    EXPECT_EQ(c.report.check_point, c.expected.check_point);
    EXPECT_EQ(c.report.wait_hint, c.expected.wait_hint);
  }
}

}  // namespace
}  // namespace pelto
