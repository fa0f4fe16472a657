/*
 * Checks the answers to service controls and the fields of the status reports as plain numbers.
 * One table of controls is run through each handler that handlers() returns: the portable
 * answer_control, and on Windows also the handler that gets its flag through a context pointer.
 * Both must give the same answers and leave the flag in the same state. A Windows-only test covers
 * an entry name that is refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service_status.h"
#include "supervisor.h"

#ifdef _WIN32
#include "service_control.h"
#include "service_control_win32.h"
#endif

namespace pelto {
namespace {

// One control with its expected answer; sets_stop says whether it turns a clear flag on.
struct ControlCase {
  std::string name;
  std::uint32_t control;
  std::uint32_t answer;
  bool sets_stop;
};

// Answer 0 is no error and 120 is not implemented. Interrogate is the one row that gets 0 and
// still leaves the flag alone. The rows for 0 and 0xFFFFFFFF hold the refusal at both ends of the
// range.
const std::vector<ControlCase> kControls = {
    {"stop", 1, 0, true},
    {"shutdown", 5, 0, true},
    {"interrogate", 4, 0, false},
    {"pause", 2, 120, false},
    {"continue", 3, 120, false},
    {"parameter change", 6, 120, false},
    {"net bind add", 7, 120, false},
    {"net bind disable", 10, 120, false},
    {"device event", 11, 120, false},
    {"hardware profile change", 12, 120, false},
    {"power event", 13, 120, false},
    {"session change", 14, 120, false},
    {"pre-shutdown", 15, 120, false},
    {"time change", 16, 120, false},
    {"trigger event", 32, 120, false},
    {"user-defined", 128, 120, false},
    {"zero", 0, 120, false},
    {"all bits", 0xFFFFFFFF, 120, false},
};

using Handler = std::function<std::uint32_t(std::uint32_t, const StopFlag&)>;

// The portable answer and, on Windows, the handler that the system calls with its context.
std::vector<std::pair<std::string, Handler>> handlers() {
  std::vector<std::pair<std::string, Handler>> result = {
      {"answer_control",
       [](std::uint32_t control, const StopFlag& stop) { return answer_control(control, *stop); }},
  };
#ifdef _WIN32
  result.push_back({"control_handler", [](std::uint32_t control, const StopFlag& stop) {
                      // The context is a pointer to the shared pointer, not to the atomic. This
                      // copy shares the caller's atomic, so a stop set through it is seen by the
                      // test's own load.
                      StopFlag context = stop;
                      return static_cast<std::uint32_t>(
                          control_handler(control, 0, nullptr, &context));
                    }});
#endif
  return result;
}

TEST(ControlHandler, AnswersEveryControlAndSetsTheFlagOnlyForStopAndShutdown) {
  for (const auto& [handler_name, handler] : handlers()) {
    for (const ControlCase& c : kControls) {
      // A set flag must stay set: a later control never takes a stop back.
      for (bool already_set : {false, true}) {
        SCOPED_TRACE(handler_name + ": " + c.name + (already_set ? ", flag already set" : ""));
        // Each run gets a flag of its own, so a stop set by one row cannot hide a missing one in
        // the next.
        StopFlag stop = std::make_shared<std::atomic<bool>>(already_set);
        EXPECT_EQ(handler(c.control, stop), c.answer);
        // Pause leaves a clear flag clear and a set one set; stop ends with true in both runs.
        EXPECT_EQ(stop->load(), already_set || c.sets_stop);
      }
    }
  }
}

TEST(ServiceStatusReports, CarryTheFieldsTheManagerExpects) {
  struct Case {
    std::string name;
    ServiceStatusReport report;
    ServiceStatusReport expected;
  };
  // The expected values follow the field order of ServiceStatusReport. The 5 for running is stop
  // (1) plus shutdown (4); a stopped service accepts no controls. 1066 says that the
  // service-specific field holds the real code, here 101.
  const std::vector<Case> cases = {
      {"running", running_report(), {0x10, 4, 5, 0, 0, 0, 5000}},
      {"stopped", stopped_report(), {0x10, 1, 0, 0, 0, 0, 5000}},
      {"log unavailable", log_unavailable_report(), {0x10, 1, 0, 1066, 101, 0, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fields are compared one at a time, so a failure shows which one differs.
    EXPECT_EQ(c.report.service_type, c.expected.service_type);
    EXPECT_EQ(c.report.current_state, c.expected.current_state);
    EXPECT_EQ(c.report.controls_accepted, c.expected.controls_accepted);
    EXPECT_EQ(c.report.win32_exit_code, c.expected.win32_exit_code);
    EXPECT_EQ(c.report.service_specific_exit_code, c.expected.service_specific_exit_code);
    EXPECT_EQ(c.report.check_point, c.expected.check_point);
    EXPECT_EQ(c.report.wait_hint, c.expected.wait_hint);
  }
}

#ifdef _WIN32
TEST(RunAsService, RefusesAnEntryNameWithANulBeforeTheDispatcher) {
  // The explicit length 6 keeps the NUL and what follows it; without it the string would end at
  // "ka".
  const Result<ServiceEnd> outcome = run_as_service(std::string("ka\0ssa", 6));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "service name contains a nul byte");
}
#endif

}  // namespace
}  // namespace pelto
