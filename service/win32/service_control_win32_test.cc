// The Windows half of service mode, as far as it can be driven without a service control manager.
#include <gtest/gtest.h>

#include <string>

#include "service/service_control.h"
#include "service/service_status_test.h"
#include "service/win32/service_control_win32.h"

namespace pelto {
namespace {

TEST(ControlHandler, TheSystemsCallbackAnswersLikeThePortableAnswer) {
  expect_control_answers("control_handler", [](std::uint32_t control, StopFlag& stop) {
    return static_cast<std::uint32_t>(control_handler(control, 0, nullptr, &stop));
  });
}

TEST(RunAsService, RefusesAnEntryNameWithANulBeforeTheDispatcher) {
  const Result<ServiceEnd> outcome = run_as_service(std::string("ka\0ssa", 6));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "service name contains a nul byte");
}

}  // namespace
}  // namespace pelto
